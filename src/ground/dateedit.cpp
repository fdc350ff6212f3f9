#include "ground/dateedit.h"
#include "ground/datetext.h"
#include "ground/msgbox.h"
#include <QCoreApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

namespace {
using DateText::plain;

// A text on its way to a whole date.
bool partialDate(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{0,8}|\\d{1,4}\\s*[-/.年]\\s*(\\d{1,2}\\s*([-/.月]\\s*(\\d{1,2}\\s*日?)?)?)?)$"));
    return re.match(plain(text)).hasMatch();
}

bool editingKey(const QKeyEvent *e)
{
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        return true;
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}
}

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent) { init(); }
DateEdit::DateEdit(const QDate &date, QWidget *parent) : QDateEdit(date, parent) { init(); }

void DateEdit::init()
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

QDate DateEdit::parse(const QString &text) { return DateText::parse(text); }

QString DateEdit::badDateMessage() { return QStringLiteral("请输入正确的日期格式！如：2008-08-08"); }

bool DateEdit::checkLeftText(QLineEdit *e, const QString &message)
{
    static bool refusing = false;  // the message takes the focus away once more
    const QString t = e->text().trimmed();
    if (refusing || t.isEmpty())
        return true;
    const QDate d = parse(t);
    if (d.isValid()) {
        e->setText(d.toString(QStringLiteral("yyyy-MM-dd")));
        return true;
    }
    refusing = true;
    Msg::info(e, QStringLiteral("提示"), message);
    e->setFocus();
    refusing = false;
    return false;
}

bool DateEdit::takeTypedIn(QWidget *form)
{
    for (DateEdit *d : form->findChildren<DateEdit *>())
        if (!d->commitTyped())
            return false;
    return true;
}

bool DateEdit::showsDate() const
{
    if (!m_typing)
        return true;
    if (plain(lineEdit()->text()).isEmpty())
        return mayBeEmpty();
    const QDate d = parse(lineEdit()->text());
    return d.isValid() && d >= minimumDate() && d <= maximumDate();
}

bool DateEdit::wholeSelected() const
{
    const QLineEdit *e = lineEdit();
    return e->text().isEmpty() || e->selectedText().size() == e->text().size();
}

// While typing, the box's own placing of the cursor on its parts is off:
// it would put the shown date back over the typed text.
void DateEdit::startTyping()
{
    if (m_typing)
        return;
    m_typing = true;
    disconnect(lineEdit(), SIGNAL(cursorPositionChanged(int,int)), this, SLOT(_q_editorCursorPositionChanged(int,int)));
}

void DateEdit::endTyping()
{
    if (!m_typing)
        return;
    m_typing = false;
    connect(lineEdit(), SIGNAL(cursorPositionChanged(int,int)), this, SLOT(_q_editorCursorPositionChanged(int,int)));
}

QValidator::State DateEdit::validate(QString &input, int &pos) const
{
    const QDate d = parse(input);
    if (d.isValid() && d >= minimumDate() && d <= maximumDate())
        return QValidator::Acceptable;
    if (m_typing)
        return d.isValid() || partialDate(input) ? QValidator::Intermediate : QValidator::Invalid;
    return QDateEdit::validate(input, pos);
}

QDateTime DateEdit::dateTimeFromText(const QString &text) const
{
    const QDate d = parse(text);
    if (!d.isValid())
        return QDateEdit::dateTimeFromText(text);
    QDateTime dt = dateTime();
    dt.setDate(d);
    return dt;
}

// A typed text is never mended into some other date: it stays as typed.
void DateEdit::fixup(QString &input) const
{
    if (!m_typing)
        QDateEdit::fixup(input);
}

bool DateEdit::commitTyped()
{
    if (!m_typing)
        return true;
    const QString t = lineEdit()->text();
    const QDate d = parse(t);
    if (d.isValid() && d >= minimumDate() && d <= maximumDate()) {
        endTyping();
        setDate(d);
        // The arrow keys then step the part at the end, where the typing stopped.
        const int end = lineEdit()->text().size();
        lineEdit()->setCursorPosition(0);
        lineEdit()->setCursorPosition(end);
        return true;
    }
    if (plain(t).isEmpty()) {
        endTyping();
        if (takeEmpty())
            return true;
        startTyping();
    }
    m_refusing = true;
    if (d.isValid())
        Msg::info(this, QStringLiteral("提示"),
                  QStringLiteral("请输入%1至%2之间的日期！")
                      .arg(minimumDate().toString(QStringLiteral("yyyy-MM-dd")),
                           maximumDate().toString(QStringLiteral("yyyy-MM-dd"))));
    else
        Msg::info(this, QStringLiteral("提示"), badDateMessage());
    setFocus(Qt::OtherFocusReason);
    lineEdit()->selectAll();
    m_refusing = false;
    return false;
}

bool DateEdit::takeEmpty() { return false; }

void DateEdit::keyPressEvent(QKeyEvent *e)
{
    if (m_swallowKey) {
        m_swallowKey = false;
        e->accept();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!commitTyped()) {
            e->accept();
            return;
        }
        QDateEdit::keyPressEvent(e);
        return;
    default:
        break;
    }
    if (e->matches(QKeySequence::Paste)) {
        // A pasted text replaces the whole box.
        startTyping();
        lineEdit()->selectAll();
        QAbstractSpinBox::keyPressEvent(e);
        if (parse(lineEdit()->text()).isValid())
            commitTyped();
        return;
    }
    if (editingKey(e) && (m_typing || wholeSelected())) {
        // Typing over the whole box: the keys go into the text as they are.
        startTyping();
        QAbstractSpinBox::keyPressEvent(e);
        return;
    }
    QDateEdit::keyPressEvent(e);
}

// Text from an input method (full-width digits, 年月日) is typing as well.
void DateEdit::inputMethodEvent(QInputMethodEvent *e)
{
    if (!e->commitString().isEmpty() && (m_typing || wholeSelected()))
        startTyping();
    QDateEdit::inputMethodEvent(e);
}

void DateEdit::focusOutEvent(QFocusEvent *e)
{
    const bool away = e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason;
    if (m_typing && away && !m_refusing && !commitTyped())
        return;
    if (m_typing) {
        // Focus gone to a message, a popup or another window with a text that
        // is not yet a date: the date box would put its last date back over
        // the text. The text stays as typed; only the text part hears of it.
        QCoreApplication::sendEvent(lineEdit(), e);
        QWidget::focusOutEvent(e);
        return;
    }
    QDateEdit::focusOutEvent(e);
}

void DateEdit::focusInEvent(QFocusEvent *e)
{
    // Back in the box after a refusal: the typed text stays to be mended
    // (the date box would put its date back over it).
    if (m_typing) {
        QAbstractSpinBox::focusInEvent(e);
        return;
    }
    QDateEdit::focusInEvent(e);
}

bool DateEdit::focusNextPrevChild(bool next)
{
    // Tab after a typed date leaves the box rather than stepping through its parts.
    if (m_typing)
        return commitTyped() && QWidget::focusNextPrevChild(next);
    return QDateEdit::focusNextPrevChild(next);
}

void DateEdit::mousePressEvent(QMouseEvent *e)
{
    // The calendar opens on the typed date.
    if (m_typing && parse(lineEdit()->text()).isValid())
        commitTyped();
    QDateEdit::mousePressEvent(e);
}

bool DateEdit::event(QEvent *e)
{
    // A button's shortcut while a typed text stands: the text is taken first,
    // or refused and the shortcut does nothing.
    if (e->type() == QEvent::ShortcutOverride && m_typing) {
        auto *ke = static_cast<QKeyEvent *>(e);
        // Ctrl or Alt pressed alone is no shortcut yet.
        static const QList<int> modifierKeys = {Qt::Key_Control, Qt::Key_Alt, Qt::Key_AltGr, Qt::Key_Shift, Qt::Key_Meta};
        if ((ke->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) && !modifierKeys.contains(ke->key()) &&
            !ke->matches(QKeySequence::Paste) &&
            !ke->matches(QKeySequence::Copy) && !ke->matches(QKeySequence::Cut) &&
            !ke->matches(QKeySequence::SelectAll) && !ke->matches(QKeySequence::Undo) && !commitTyped()) {
            e->accept();
            m_swallowKey = true;
            return true;
        }
    }
    return QDateEdit::event(e);
}
