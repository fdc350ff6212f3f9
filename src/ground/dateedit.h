#pragma once
// The date box of every screen: a drop-down calendar, the arrow keys stepping
// the part under the cursor, and a whole date typed or pasted over the box
// taken as it stands ("1990-07-21", "1990/7/21", "19900721", "1990年7月21日").
// A typed text that is no date is refused with a message when the box is left
// and stays in the box, as typed, until it is mended: the box never falls back
// to a date the clerk did not type.
#include <QDateEdit>

class QLineEdit;

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);
    DateEdit(const QDate &date, QWidget *parent = nullptr);

    // The date of a whole typed text; invalid when it is none.
    static QDate parse(const QString &text);
    // The message that refuses a text that is no date.
    static QString badDateMessage();
    // The check of a text box holding a date when it is left: empty passes,
    // a date is rewritten as yyyy-MM-dd, anything else is refused with
    // message and the focus goes back to the box. False when refused.
    static bool checkLeftText(QLineEdit *e, const QString &message = badDateMessage());
    // Before a save: every date box under form takes its typed text; false
    // (message shown, focus there) at the first whose text is no date.
    static bool takeTypedIn(QWidget *form);

    // True while the box shows typed text that is not yet its date.
    bool typing() const { return m_typing; }
    // False while the box shows typed text that is no date it can take.
    bool showsDate() const;
    // Takes the typed text as the date; false (message shown, focus kept)
    // when it is no date. True when nothing was typed.
    bool commitTyped();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    void fixup(QString &input) const override;
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent *e) override;
    // Starts free typing: what follows goes into the text as it is.
    void startTyping();
    void endTyping();
    // An emptied box on leaving: true when the box takes it (as "no date").
    virtual bool takeEmpty();
    // True when an emptied box stands for "no date".
    virtual bool mayBeEmpty() const { return false; }

private:
    void init();
    bool wholeSelected() const;

    bool m_typing = false;
    bool m_refusing = false;
    bool m_swallowKey = false;
};
