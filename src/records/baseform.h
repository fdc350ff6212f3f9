#pragma once
// The record form shared by the registration and editing screens: the three
// groups of controls, the photograph panel, keyboard rules and the reading
// and showing of a record's values.
#include "records/recordrules.h"
#include "ground/dateedit.h"
#include <QDialog>
#include <QHash>
#include <QVariantMap>

class QLineEdit;
class QComboBox;
class QLabel;
class QTabWidget;
class QPlainTextEdit;
class QHBoxLayout;
class QToolButton;

// A date picker that can be empty: the minimum date stands for "no date"
// and shows blank; Delete or Backspace empties it.
class DateBox : public DateEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);
    QVariant value() const;  // null QDate when empty
    // The value for saving: throws RuleError naming caption while a typed text is no date.
    QVariant checkedValue(const QString &caption) const;
    void setValue(const QVariant &v);
    bool isEmpty() const;
    void clearDate();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    bool takeEmpty() override;
    bool mayBeEmpty() const override { return true; }
};

class TRecordForm : public QDialog {
    Q_OBJECT
public:
    ~TRecordForm() override;
    // The control of a column-bound field by its objectName.
    QWidget *control(const QString &name) const { return m_ctl.value(name); }
    const RecordRules::Photo &photo() const { return m_photo; }
    // A picture handed over by the camera screen.
    void receiveCameraPicture(const QImage &img);
    // Label text of a control (for tests and screenshots).
    QString labelOf(const QString &name) const;

public slots:
    void SelectBtnClick();
    void ClearBtnClick();
    void BtnCameraClick();
    void BtnBigPicClick();
    void BtnSelectDeptClick();

protected:
    TRecordForm(bool editing, QWidget *parent);
    bool eventFilter(QObject *obj, QEvent *ev) override;

    QLineEdit *edit(const QString &name) const;
    QComboBox *combo(const QString &name) const;
    DateBox *dateBox(const QString &name) const;

    QHBoxLayout *toolbarLayout() const { return m_toolbar; }
    QToolButton *addToolButton(const QString &name, const QString &text);

    void setPhoto(const RecordRules::Photo &p);
    // Every column the screen writes, from the controls (throws RuleError).
    QVariantMap collectValues() const;
    void showValues(const QVariantMap &row);
    // One column's value in its control; the caption its control shows.
    void showColumn(const QString &column, const QVariant &value);
    QString columnCaption(const QString &column) const;
    // Save steps 1 to 3 (empty number, quote, empty name); false with the message shown.
    bool checkNumberAndName();
    void refuseDuplicate();
    // The typed dates are dates and the dates can be (a birth date given and
    // in the past, no joining before it); false with the message shown and
    // the box focused.
    bool checkDates();
    // An empty birth date takes the one of a valid identity number.
    void birthFromIdNumber();
    // A fingerprint of what the operator can change, to notice unsaved edits.
    QString snapshot() const;
    void fillLists();
    void applyCaptions();

    bool m_editing;
    // A new record needs a birth date; a stored one may not be emptied.
    bool m_birthRequired = true;
    QHash<QString, QWidget *> m_ctl;
    QHash<QString, QLabel *> m_labels;
    RecordRules::Photo m_photo;
    QLabel *m_image = nullptr;
    QLabel *m_marker = nullptr;
    QTabWidget *m_tabs = nullptr;
    QHBoxLayout *m_toolbar = nullptr;
    QList<QWidget *> m_memos;
    QList<QWidget *> m_textDates;
};

// The large picture view.
class Tfrmbase_Pic : public QDialog {
    Q_OBJECT
public:
    Tfrmbase_Pic(const QImage &img, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    QImage m_img;
    QLabel *m_label;
};
