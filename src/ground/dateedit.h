#pragma once
// The date box of every screen: a drop-down calendar, the arrow keys stepping
// the part under the cursor, and a whole date typed or pasted over the box
// taken as it stands ("1990-07-21", "1990/7/21", "19900721", "1990年7月21日").
// A typed text that is no date is refused with a message when the box is left.
#include <QDateEdit>

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);
    DateEdit(const QDate &date, QWidget *parent = nullptr);

    // The date of a whole typed text; invalid when it is none.
    static QDate parse(const QString &text);
    // The message that refuses a text that is no date.
    static QString badDateMessage();

    // True while the box shows typed text that is not yet its date.
    bool typing() const { return m_typing; }
    // Takes the typed text as the date; false (message shown, focus kept)
    // when it is no date. True when nothing was typed.
    bool commitTyped();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    void keyPressEvent(QKeyEvent *e) override;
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

private:
    void init();
    bool wholeSelected() const;

    bool m_typing = false;
    bool m_refusing = false;
    bool m_swallowKey = false;
};
