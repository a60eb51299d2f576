#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// One change of a batch: the value to write under section and key, or (remove) the key to take out.
struct IniChange
{
    QString section;
    QString key;
    QString value;
    bool remove = false;
};

// One section block of a file, its keys and values in file order (values cleaned as read() cleans
// them, but never cut).
struct IniSection
{
    QString name;
    QList<std::pair<QString, QString>> values;
};

// One INI file ("[SECTION]" lines, then "KEY=value" lines), read from disk at every call so that
// hand edits are seen. Sections and keys match without regard to case. Lines before the first
// section and lines that are neither a section nor a key (comments, blank lines) are kept as they
// are but never read.
//
// Reading: a missing file, section or key gives "". Blanks around a value and one pair of double
// quotes enclosing it are not part of it; the value is cut to its first MaxValueLength characters.
// The file is UTF-8; a file that is not valid UTF-8 is read as Latin-1.
//
// Writing creates the file (and its folder), the section or the key when missing and otherwise
// replaces the key's value (the key keeps its spelling in the file), leaving every other line byte for byte as it was. The whole file is
// written to a temporary file and renamed over the old one, so a failure never leaves half a file.
// A Latin-1 file stays Latin-1 while the new value fits in Latin-1, else it is rewritten as UTF-8
// (same text). New lines take the file's line end (CR LF or LF; LF for a new file).
class IniFile
{
public:
    static constexpr int MaxValueLength = 254;
    // A value as read() gives it: its first MaxValueLength characters, never half a character.
    static QStringView cutToReadLength(QStringView value);

    explicit IniFile(QString path);

    QString read(const QString &section, const QString &key) const;
    // False when the file could not be read or written, or for a section or key that cannot be
    // stored (empty, or holding "=", "[", "]" or a line break). Line breaks in the value become blanks.
    bool write(const QString &section, const QString &key, const QString &value);
    // Applies every change in order and replaces the file once, so a reader (or a crash) never
    // meets a file with only some of them. Removing a missing key changes nothing. False, with the
    // file as it was, when it could not be read or written or a change names what cannot be stored.
    bool apply(const QList<IniChange> &changes);
    // The keys of a section in file order, each once, spelt as in the file.
    QStringList keys(const QString &section) const;
    // Every section block in file order, for files of the client's own whose values may be longer
    // than MaxValueLength. Empty for a missing file; nothing when the file could not be read.
    std::optional<QList<IniSection>> sections() const;
    // Removes the key's line(s); false when the key was not there or the file could not be written.
    bool removeKey(const QString &section, const QString &key);
    QString path() const { return m_path; }

private:
    struct Content;
    bool load(Content &content) const;
    bool save(const Content &content) const;

    QString m_path;
};
