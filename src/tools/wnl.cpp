/*
 * Shows a perpetual calendar. TLssCalendar paints a six-week grid around m_date, with the lunar
 * day, solar term and festival in each cell; TfrmWNL puts it in a dialog with navigation buttons,
 * a Gregorian jump box and a lunar-to-Gregorian converter. Every date change goes through setDate,
 * which clamps the date into the supported range, repaints and emits dateChanged; the dialog
 * connects that signal to JumpDate so the jump box follows the calendar. page() rebuilds its 42
 * day records from the Lunar look-ups on every paint and every click. The lunar month combo stores
 * month and leap flag as a QPoint and is refilled whenever the year changes.
 */
#include "tools/wnl.h"
#include "data/clock.h"
#include "tools/festivals.h"
#include "tools/lunarcalendar.h"
#include <QComboBox>
#include "ground/dateedit.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// Family fallback lists: setFamilies makes QFont try each name in order, so systems without SimSun
// or Arial Black get the next family listed.
const QStringList kSongti = {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                             QStringLiteral("Noto Sans CJK SC")};
const QStringList kArialBlack = {QStringLiteral("Arial Black"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")};

QFont makeFont(const QStringList &families, int points, bool bold = false, bool italic = false)
{
    QFont f;
    f.setFamilies(families);
    f.setPointSize(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// Keeps dates between 1 February of FirstYear and 31 December of LastYear, the same range JumpDate
// gets; for example 1899-06-01 becomes 1900-02-01.
QDate clampDate(QDate d)
{
    const QDate lo(Lunar::FirstYear, 2, 1), hi(Lunar::LastYear, 12, 31);
    return d < lo ? lo : d > hi ? hi : d;
}

// Sunday first, to match page(), whose grid always starts on a Sunday; the index is the column.
const char *const kWeekNames[] = {"日", "一", "二", "三", "四", "五", "六"};
}

// --- TLssCalendar ---------------------------------------------------------------

TLssCalendar::TLssCalendar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LssCalendar1"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(420, 300);
    m_titleFont = makeFont(kArialBlack, 16, true);
    m_weekFont = makeFont(kSongti, 18);
    m_dayFont = makeFont(kArialBlack, 15, true);
    m_lunarFont = makeFont(kSongti, 12);
    m_festivalFont = makeFont(kSongti, 9);
    // The pixel size replaces the point size of 9 passed to makeFont, because the last size set on
    // a QFont wins.
    m_festivalFont.setPixelSize(12);
    m_backFont = makeFont({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")},
                      150, true, true);
    // Clamped so that a clock outside the range still yields a date the grid can show.
    m_date = clampDate(Clock::today());
}

void TLssCalendar::setDate(QDate d)
{
    // Invalid dates are ignored and leave the current date unchanged.
    if (!d.isValid())
        return;
    d = clampDate(d);
    // Returns before repainting and emitting when the clamped date equals the current one, so
    // clicking the selected day or stepping past either end of the range emits nothing.
    if (d == m_date)
        return;
    m_date = d;
    update();
    emit dateChanged(d);
}

void TLssCalendar::setWeekFontSize(int points)
{
    m_weekFont.setPointSize(points);
    update();
}

void TLssCalendar::setLunarFontSize(int points)
{
    m_lunarFont.setPointSize(points);
    update();
}

// inMonth compares only the month number, which is enough because the 42 days span at most three
// consecutive months. On lunar day 1 the month name, such as "冬月" or "闰四月", replaces the day name;
// paintEvent tells these apart by the trailing "月". The lunar text stays empty for an unsupported
// date.
CalendarDay TLssCalendar::describe(QDate d, int shownMonth, QDate today)
{
    CalendarDay c;
    c.date = d;
    c.inMonth = d.month() == shownMonth;
    c.weekend = d.dayOfWeek() >= 6;
    c.today = d == today;
    const Lunar::LunarDate l = Lunar::fromSolar(d);
    if (l.isValid())
        c.lunarText = l.day == 1 ? Lunar::monthName(l.month, l.leap) : Lunar::dayName(l.day);
    c.term = Lunar::solarTerm(d);
    c.festival = Lunar::feast(d);
    return c;
}

QList<CalendarDay> TLssCalendar::page() const
{
    const QDate first(m_date.year(), m_date.month(), 1);
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so % 7 gives 0 for Sunday: a 1st on a
    // Wednesday (3) starts the grid three days earlier, and a 1st on a Sunday starts it on the 1st
    // itself.
    const QDate start = first.addDays(-(first.dayOfWeek() % 7));  // the Sunday on or before the 1st
    const QDate today = Clock::today();
    QList<CalendarDay> out;
    // Six rows of seven always hold the whole month: a 31-day month starting on a Saturday needs 6
    // + 31 = 37 cells.
    for (int i = 0; i < 42; ++i)
        out << describe(start.addDays(i), m_date.month(), today);
    return out;
}

QString TLssCalendar::title() const
{
    const Lunar::LunarDate l = Lunar::fromSolar(m_date);
    // The Gregorian year and month come first; the sexagenary year, zodiac animal and lunar month
    // and day follow only when the lunar date is valid.
    QString s = QStringLiteral("%1年%2月").arg(m_date.year()).arg(m_date.month());
    if (l.isValid())
        s += QStringLiteral("    农历%1年【%2年】 %3")
                 .arg(Lunar::ganzhiYear(l.year), Lunar::zodiac(l.year), Lunar::lunarDateToStr(l));
    return s;
}

int TLssCalendar::titleHeight() const { return QFontMetrics(m_titleFont).height() + 14; }
int TLssCalendar::weekHeight() const { return QFontMetrics(m_weekFont).height() + 8; }

QRect TLssCalendar::cellRect(int index) const
{
    const int top = titleHeight() + weekHeight();
    const int w = width(), h = height() - top;
    const int col = index % 7, row = index / 7;
    // Each edge is computed separately with integer division, so the columns tile the width with
    // no gap; with a width of 425, column 0 spans 0 to 60 and column 1 spans 60 to 121.
    const int x0 = col * w / 7, x1 = (col + 1) * w / 7;
    const int y0 = top + row * h / 6, y1 = top + (row + 1) * h / 6;
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

void TLssCalendar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(rect(), Qt::white);

    // Title
    const QRect titleRect(0, 0, width(), titleHeight());
    p.fillRect(titleRect, QColor(0x1f, 0x4e, 0x8c));
    p.setPen(Qt::white);
    p.setFont(m_titleFont);
    p.drawText(titleRect, Qt::AlignCenter, title());

    // Week-day names
    const QRect weekRect(0, titleRect.bottom() + 1, width(), weekHeight());
    p.fillRect(weekRect, QColor(0xee, 0xf3, 0xfa));
    p.setFont(m_weekFont);
    p.setPen(palette().color(QPalette::Active, QPalette::Highlight));
    for (int i = 0; i < 7; ++i) {
        // For i below 7, cellRect gives the first grid row; only its x and width are used, to line
        // the names up with the day columns.
        const QRect c = cellRect(i);
        p.drawText(QRect(c.left(), weekRect.top(), c.width(), weekRect.height()), Qt::AlignCenter,
                   QString::fromUtf8(kWeekNames[i]));
    }

    // Month number in the background
    const QRect grid(0, weekRect.bottom() + 1, width(), height() - weekRect.bottom() - 1);
    QFont back = m_backFont;
    // The month number is sized to two thirds of the grid height, at least 40 pixels, and is drawn
    // before the cells so that their text lands on top of it.
    back.setPixelSize(qMax(40, grid.height() * 2 / 3));
    p.setFont(back);
    p.setPen(QColor(0xdc, 0xdc, 0xdc));
    p.drawText(grid, Qt::AlignCenter, QString::number(m_date.month()));

    const QList<CalendarDay> days = page();
    for (int i = 0; i < days.size(); ++i) {
        const CalendarDay &d = days[i];
        const QRect r = cellRect(i).adjusted(1, 1, -1, -1);
        if (d.today)
            p.fillRect(r, QColor(255, 236, 160, 200));
        if (d.date == m_date) {
            p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(1, 1, -1, -1));
        }
        p.setPen(QColor(0xd0, 0xd8, 0xe4));
        p.drawLine(r.bottomLeft() + QPoint(0, 1), r.bottomRight() + QPoint(0, 1));

        const QColor dayColor = !d.inMonth ? QColor(0xb4, 0xb4, 0xb4) : d.weekend ? QColor(0xd0, 0x20, 0x20) : Qt::black;
        p.setFont(m_dayFont);
        p.setPen(dayColor);
        const int dayH = QFontMetrics(m_dayFont).height();
        p.drawText(QRect(r.left() + 6, r.top() + 2, r.width() - 8, dayH), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(d.date.day()));

        // Lunar date beside the number; solar term and festival below.
        p.setFont(m_lunarFont);
        // Month names end in "月" and day names never do, so this is true only on lunar day 1,
        // which is then drawn in a brown colour.
        const bool monthStart = !d.lunarText.isEmpty() && d.lunarText.endsWith(QStringLiteral("月"));
        p.setPen(!d.inMonth ? QColor(0xb4, 0xb4, 0xb4) : monthStart ? QColor(0xa0, 0x40, 0x00) : QColor(0x40, 0x40, 0x40));
        p.drawText(QRect(r.left() + 4, r.top() + 2, r.width() - 10, dayH), Qt::AlignRight | Qt::AlignVCenter, d.lunarText);

        int y = r.top() + dayH + 4;
        const QFontMetrics fm(m_festivalFont);
        p.setFont(m_festivalFont);
        if (!d.term.isEmpty()) {
            p.setPen(d.inMonth ? QColor(Qt::darkBlue) : QColor(0xb4, 0xb4, 0xc8));
            p.drawText(QRect(r.left() + 6, y, r.width() - 10, fm.height()), Qt::AlignLeft, d.term);
            y += fm.height();
        }
        // The festival is drawn only if space is left below the term. The elision budget is the
        // width times the number of whole lines that fit: a 100-pixel-wide rectangle with room for
        // two lines gets 200 pixels of text before it is cut with an ellipsis.
        if (!d.festival.isEmpty() && y < r.bottom()) {
            p.setPen(d.inMonth ? QColor(Qt::red) : QColor(0xe0, 0xa0, 0xa0));
            const QRect fr(r.left() + 6, y, r.width() - 10, r.bottom() - y);
            p.drawText(fr, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       fm.elidedText(d.festival, Qt::ElideRight, fr.width() * qMax(1, fr.height() / fm.height())));
        }
    }
}

// Hit-tests the unshrunk cell rectangles; a click in the title or weekday band matches no cell and
// goes to QWidget.
void TLssCalendar::mousePressEvent(QMouseEvent *e)
{
    const QList<CalendarDay> days = page();
    for (int i = 0; i < days.size(); ++i)
        if (cellRect(i).contains(e->position().toPoint())) {
            setDate(days[i].date);
            return;
        }
    QWidget::mousePressEvent(e);
}

// Arrows move by a day or a week, Page Up and Page Down by a month, and Home jumps to today; each
// result passes through setDate and its clamp. QDate::addMonths moves to the last valid day when
// needed, so 31 January plus one month gives the end of February.
void TLssCalendar::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Left: setDate(m_date.addDays(-1)); break;
    case Qt::Key_Right: setDate(m_date.addDays(1)); break;
    case Qt::Key_Up: setDate(m_date.addDays(-7)); break;
    case Qt::Key_Down: setDate(m_date.addDays(7)); break;
    case Qt::Key_PageUp: setDate(m_date.addMonths(-1)); break;
    case Qt::Key_PageDown: setDate(m_date.addMonths(1)); break;
    case Qt::Key_Home: setDate(Clock::today()); break;
    default: QWidget::keyPressEvent(e);
    }
}

void TLssCalendar::wheelEvent(QWheelEvent *e)
{
    // One wheel notch reports 120; smaller deltas divide to 0 and are dropped rather than summed.
    // Turning the wheel forward gives a positive value and goes back a month.
    const int steps = e->angleDelta().y() / 120;
    if (steps)
        setDate(m_date.addMonths(-steps));
}

// --- TfrmWNL --------------------------------------------------------------------

void OpenPerpetualCalendar(QWidget *parent)
{
    // The dialog lives on the stack and exec blocks until it is closed.
    TfrmWNL frm(parent);
    frm.exec();
}

TfrmWNL::TfrmWNL(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmWNL"));
    setWindowTitle(QStringLiteral("万年历查询"));
    setSizeGripEnabled(true);

    LssCalendar1 = new TLssCalendar(this);
    // step maps the calendar's current date to the new one, and the result goes through setDate;
    // autoDefault is switched off so no button in a row of them becomes the default button.
    auto navButton = [this](const char *name, const char *text, auto step) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, step] { LssCalendar1->setDate(step(LssCalendar1->date())); });
        return b;
    };
    auto *nav = new QHBoxLayout;
    nav->addWidget(navButton("PrevYearBtn", "<< 上一年", [](QDate d) { return d.addYears(-1); }));
    nav->addWidget(navButton("PrevMonthBtn", "< 上一月", [](QDate d) { return d.addMonths(-1); }));
    nav->addWidget(navButton("TodayBtn", "今天", [](QDate) { return Clock::today(); }));
    nav->addWidget(navButton("NextMonthBtn", "下一月 >", [](QDate d) { return d.addMonths(1); }));
    nav->addWidget(navButton("NextYearBtn", "下一年 >>", [](QDate d) { return d.addYears(1); }));
    nav->addSpacing(16);
    nav->addWidget(new QLabel(QStringLiteral("公历日期："), this));
    JumpDate = new DateEdit(this);
    JumpDate->setObjectName(QStringLiteral("JumpDate"));
    JumpDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The same bounds as clampDate, so a date picked here is never moved by setDate.
    JumpDate->setDateRange(QDate(Lunar::FirstYear, 2, 1), QDate(Lunar::LastYear, 12, 31));
    JumpDate->setCalendarPopup(true);
    nav->addWidget(JumpDate);
    // The jump button ignores the calendar's date and takes whatever the date box holds.
    nav->addWidget(navButton("JumpBtn", "转到", [this](QDate) { return JumpDate->date(); }));
    nav->addStretch();

    auto *conv = new QHBoxLayout;
    conv->addWidget(new QLabel(QStringLiteral("农历："), this));
    LunarYearSpin = new QSpinBox(this);
    LunarYearSpin->setObjectName(QStringLiteral("LunarYearSpin"));
    LunarYearSpin->setRange(Lunar::FirstYear, Lunar::LastYear - 1);
    LunarYearSpin->setSuffix(QStringLiteral("年"));
    LunarMonthCmb = new QComboBox(this);
    LunarMonthCmb->setObjectName(QStringLiteral("LunarMonthCmb"));
    LunarDaySpin = new QSpinBox(this);
    LunarDaySpin->setObjectName(QStringLiteral("LunarDaySpin"));
    // Any day 1 to 30 can be entered; ConvertBtnClick reports days that toSolar rejects.
    LunarDaySpin->setRange(1, 30);
    LunarDaySpin->setSuffix(QStringLiteral("日"));
    ConvertBtn = new QPushButton(QStringLiteral("转换为公历"), this);
    ConvertBtn->setObjectName(QStringLiteral("ConvertBtn"));
    ConvertBtn->setAutoDefault(false);
    ConvertResult = new QLabel(this);
    ConvertResult->setObjectName(QStringLiteral("ConvertResult"));
    for (QWidget *w : std::initializer_list<QWidget *>{LunarYearSpin, LunarMonthCmb, LunarDaySpin, ConvertBtn, ConvertResult})
        conv->addWidget(w);
    conv->addStretch();

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addLayout(nav);
    lay->addLayout(conv);
    lay->addWidget(LssCalendar1, 1);
    resize(882, 551);

    const Lunar::LunarDate now = Lunar::fromSolar(Clock::today());
    // Falls back to lunar year 2000 when today lies outside the supported range.
    LunarYearSpin->setValue(now.isValid() ? now.year : 2000);
    // Filled once before the signal is connected, so the combo is never empty.
    fillLunarMonths();
    connect(LunarYearSpin, &QSpinBox::valueChanged, this, &TfrmWNL::fillLunarMonths);
    connect(ConvertBtn, &QPushButton::clicked, this, &TfrmWNL::ConvertBtnClick);
    // Keeps the jump box in step with every date change on the calendar.
    connect(LssCalendar1, &TLssCalendar::dateChanged, JumpDate, &QDateEdit::setDate);
    JumpDate->setDate(LssCalendar1->date());
}

void TfrmWNL::fillLunarMonths()
{
    // The previous index, not the month, is restored, so a leap month can shift the choice:
    // without a leap month index 5 is 六月, but with a leap fourth month 闰四月 takes index 4 and index
    // 5 becomes 五月. qBound keeps the index valid when the new list is shorter.
    const int keep = LunarMonthCmb->currentIndex();
    LunarMonthCmb->clear();
    const int year = LunarYearSpin->value();
    const int leap = Lunar::leapMonth(year);
    for (int m = 1; m <= 12; ++m) {
        LunarMonthCmb->addItem(Lunar::monthName(m), QPoint(m, 0));
        if (m == leap)
            LunarMonthCmb->addItem(Lunar::monthName(m, true), QPoint(m, 1));
    }
    LunarMonthCmb->setCurrentIndex(qBound(0, keep, LunarMonthCmb->count() - 1));
}

void TfrmWNL::ConvertBtnClick()
{
    // x holds the month number and y is 1 for the leap month.
    const QPoint m = LunarMonthCmb->currentData().toPoint();
    const QDate d = Lunar::toSolar(LunarYearSpin->value(), m.x(), LunarDaySpin->value(), m.y() != 0);
    if (!d.isValid()) {
        ConvertResult->setText(QStringLiteral("该农历日期不存在"));
        return;
    }
    // Monday first, because dayOfWeek returns 1 for Monday; kWeekNames above is Sunday first for
    // the grid.
    static const char *const week[] = {"一", "二", "三", "四", "五", "六", "日"};
    ConvertResult->setText(QStringLiteral("公历：%1年%2月%3日 星期%4")
                               .arg(d.year()).arg(d.month()).arg(d.day())
                               .arg(QString::fromUtf8(week[d.dayOfWeek() - 1])));
    LssCalendar1->setDate(d);
}

void TfrmWNL::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Sets the same sizes as the constructor; each call repaints the calendar.
    LssCalendar1->setWeekFontSize(18);
    LssCalendar1->setLunarFontSize(12);
    LssCalendar1->setFocus();
}

void TfrmWNL::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // Sets the same week and lunar font sizes again after each resize, which repaints the
    // calendar.
    LssCalendar1->setWeekFontSize(18);
    LssCalendar1->setLunarFontSize(12);
}
