/*
 * Checks two ways of turning text with formatting codes into a caption. Each row gives the raw
 * text and two results, and captions() compares both for that row. The results differ only where
 * an ampersand occurs: the label form doubles it, since Qt labels take a single one as a mnemonic
 * mark.
 */
#include "text/CaptionText.h"

#include <QTest>

class TestCaptionText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void captions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("label");
        QTest::newRow("plain text") << "#chat" << "#chat" << "#chat";
        QTest::newRow("ampersand") << "Tom & Jerry" << "Tom & Jerry" << "Tom && Jerry";
        QTest::newRow("doubled already") << "a && b" << "a && b" << "a &&&& b";
        QTest::newRow("local channel") << "&local" << "&local" << "&&local";
        QTest::newRow("bold and colour") << "\x02Welcome\x02 to \x03" "04,01red\x03!" << "Welcome to red!"
                                         << "Welcome to red!";
        QTest::newRow("hex colour, reset, reverse") << "\x04" "FF0000x\x0F y\x16z" << "x yz" << "x yz";
        // The code takes 12 and, after the comma, 34, at most two digits each; the 5 left over is
        // text.
        QTest::newRow("colour code then digits") << "\x03" "12,345" << "5" << "5";
        // CR and LF become one blank each, hence two between a and b.
        QTest::newRow("line breaks and tabs") << "a\r\nb\tc" << "a  b c" << "a  b c";
        QTest::newRow("bell and other controls") << "ding\x07!" << "ding!" << "ding!";
        QTest::newRow("codes around an ampersand") << "\x1F&\x1F" << "&" << "&&";
        QTest::newRow("empty") << "" << "" << "";
    }

    void captions()
    {
        QFETCH(QString, text);
        QTEST(PlainCaption(text), "plain");
        QTEST(LabelCaption(text), "label");
    }
};

QTEST_APPLESS_MAIN(TestCaptionText)
#include "tst_caption_text.moc"
