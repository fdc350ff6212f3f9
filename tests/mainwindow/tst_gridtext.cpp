/*
 * Checks the text widths the grid uses and how GridModel::displayText writes cell values.
 * TextWidth adds up each character's advance for a font and keeps those advances. widthsAsLaidOut
 * measures each text twice, once computing the advances and once from the kept ones, against
 * QFontMetricsF's width of the whole laid-out text at two pixel sizes. datesWrittenOut feeds one
 * QVariant per row and expects its text.
 */
#include "grid/dbgrid.h"
#include "ground/textwidth.h"
#include <QApplication>
#include <QDateTime>
#include <QFontMetricsF>
#include <QtTest>
#include <cmath>

// The lists' cell texts: widths taken from each character's advance (the
// columns' widening and the cells' eliding rely on them), dates written out.
class TestGridText : public QObject {
    Q_OBJECT

private slots:
    void widthsAsLaidOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("slack");  // pixels wider allowed
        QTest::newRow("latin") << QStringLiteral("Wang Wei, A-0012") << 2;
        QTest::newRow("digits") << QStringLiteral("1975-03-12 08:30:00") << 2;
        QTest::newRow("amount") << QStringLiteral("98765432.10") << 2;
        QTest::newRow("chinese") << QStringLiteral("生产部一车间") << 2;
        QTest::newRow("mixed") << QStringLiteral("工程师（高级）A级 2号") << 2;
        // Summing single characters leaves out the kerning of pairs such as AV and To, so the sum
        // can exceed the laid-out width by more; 12 pixels are allowed here.
        QTest::newRow("kerned pairs") << QStringLiteral("AVAWAToVaYo") << 12;
        QTest::newRow("combining mark") << QStringLiteral("e\u0301le\u0300ve") << 2;
        QTest::newRow("arabic") << QStringLiteral("\u0645\u062D\u0645\u062F") << 2;
        QTest::newRow("outside the basic plane") << QStringLiteral("𠀀𠀁 ab") << 2;
        QTest::newRow("tab") << QStringLiteral("a\tb") << 2;
        // An empty text measures 0 both ways.
        QTest::newRow("empty") << QString() << 2;
    }
    // Never narrower than the text laid out (a cut-off cell would not be
    // shortened with "…"); a pixel or two wider, more only where pairs kern.
    void widthsAsLaidOut()
    {
        QFETCH(QString, text);
        QFETCH(int, slack);
        for (int px : {12, 17}) {
            QFont f = QApplication::font();
            f.setPixelSize(px);
            // of() hands back a reference for the font, so the advances stored on the first pass
            // are the ones used on the second.
            TextWidth &w = TextWidth::of(f);
            // The layout width is rounded up to whole pixels, so 87.3 becomes 88; our width must
            // lie between this and this plus slack.
            const int laidOut = int(std::ceil(QFontMetricsF(f).horizontalAdvance(text)));
            for (int again = 0; again < 2; ++again) {  // the second time from the kept advances
                const int ours = w.width(text);
                QVERIFY2(ours >= laidOut && ours <= laidOut + slack,
                         qPrintable(QStringLiteral("%1px: %2 against %3").arg(px).arg(ours).arg(laidOut)));
            }
        }
    }

    void fontChangeStartsOver()
    {
        QFont small = QApplication::font();
        small.setPixelSize(10);
        QFont large = small;
        large.setPixelSize(30);
        TextWidth w(small);
        const int narrow = w.width(QStringLiteral("人事档案"));
        // setFont has to drop the advances kept for the 10-pixel font, or the next width would be
        // the narrow sum; at three times the size the width is well over twice the narrow one.
        w.setFont(large);
        QCOMPARE(w.width(QStringLiteral("人事档案")), int(std::ceil(QFontMetricsF(large).horizontalAdvance(QStringLiteral("人事档案")))));
        QVERIFY(w.width(QStringLiteral("人事档案")) > 2 * narrow);
    }

    void datesWrittenOut_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("slack");  // pixels wider allowed
        QTest::newRow("date") << QVariant(QDate(1975, 3, 9)) << QStringLiteral("1975-03-09");
        // Years below 1000 are padded to four digits.
        QTest::newRow("year below 1000") << QVariant(QDate(987, 12, 31)) << QStringLiteral("0987-12-31");
        QTest::newRow("invalid date") << QVariant(QDate()) << QString();
        // A null date, like an invalid one, is written as empty text.
        QTest::newRow("null date") << QVariant(QMetaType(QMetaType::QDate)) << QString();
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))
                                       << QStringLiteral("2026-01-02 03:04:05");
        QTest::newRow("invalid date and time") << QVariant(QDateTime()) << QString();
        // Doubles are written with two decimals, so 1234.5 becomes 1234.50.
        QTest::newRow("amount") << QVariant(1234.5) << QStringLiteral("1234.50");
        QTest::newRow("text") << QVariant(QStringLiteral("王伟")) << QStringLiteral("王伟");
    }
    void datesWrittenOut()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(GridModel::displayText(value), text);
    }
};

QTEST_MAIN(TestGridText)
#include "tst_gridtext.moc"
