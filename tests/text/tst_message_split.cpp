/*
 * Cuts long messages into pieces that fit a byte limit and checks where the cuts fall. The limit
 * counts UTF-8 bytes while the text is held as UTF-16, so the rows include characters of two and
 * four bytes. A second test splits a long text at the real limit and puts it together again.
 */
#include "text/MessageSplit.h"

#include <QTest>

class TestMessageSplit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("fits") << "short text" << 20 << QStringList{"short text"};
        // An empty text gives one empty piece, not an empty list.
        QTest::newRow("empty") << "" << 20 << QStringList{""};
        // The blank at the cut is dropped: the pieces are nine and four bytes long.
        QTest::newRow("at a blank") << "aaaa bbbb cccc" << 10 << QStringList{"aaaa bbbb", "cccc"};
        QTest::newRow("no blank") << "abcdefghij" << 4 << QStringList{"abcd", "efgh", "ij"};
        // Cutting at the blank would leave a first piece of one letter, so the piece is filled to
        // its eight bytes instead.
        QTest::newRow("blank too early is not used") << "a bcdefghijk" << 8 << QStringList{"a bcdefg", "hijk"};
        // "é" is two bytes: a piece never ends in the middle of it.
        QTest::newRow("two-byte characters") << QString::fromUtf8("éééé") << 5
                                             << QStringList{QString::fromUtf8("éé"), QString::fromUtf8("éé")};
        // "a" and the four-byte emoji need five bytes together, one over the limit, so each gets
        // its own piece.
        QTest::newRow("surrogate pair kept whole") << QString::fromUtf8("a😀b") << 4
                                                   << QStringList{"a", QString::fromUtf8("😀"), "b"};
    }

    void split()
    {
        QFETCH(QString, text);
        QFETCH(int, maxBytes);
        QFETCH(QStringList, pieces);
        const QStringList result = SplitMessage(text, maxBytes);
        QCOMPARE(result, pieces);
        for (const QString &piece : result)
            QVERIFY(piece.toUtf8().size() <= maxBytes);
    }

    void nothingIsLost()
    {
        QString text;
        for (int i = 0; i < 500; ++i)
            text += QStringLiteral("word%1 ").arg(i);
        const QStringList pieces = SplitMessage(text.trimmed(), MaxMessageBytes);
        QVERIFY(pieces.size() > 1);
        // Joining with single blanks restores the text only because every cut here falls on a
        // blank, which the split removes.
        QCOMPARE(pieces.join(u' '), text.trimmed());
    }
};

QTEST_APPLESS_MAIN(TestMessageSplit)
#include "tst_message_split.moc"
