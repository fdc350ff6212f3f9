#pragma once
// The list screen and the entry screen shared by the nine dictionaries, and
// one named class of each per dictionary.
#include "reference/dictionaries.h"
#include <QDialog>

class DBGridEh;
class QLineEdit;
class QPushButton;
class QToolButton;

class TDictListForm : public QDialog {
    Q_OBJECT
public:
    TDictListForm(const DictionaryKind &kind, QWidget *parent = nullptr);
    const DictionaryKind &kind() const { return m_kind; }
    DBGridEh *grid() const { return m_grid; }
    // Fills the list "order by id" and the footer. Throws DbError.
    void loadRows();
    void refreshFooter();

public slots:
    void FormShow();
    void TBtnAddClick();
    void TBtnModifyClick();
    void TBtnDeleteClick();
    void TBtnExportClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool m_shown = false;
    const DictionaryKind &m_kind;
    DBGridEh *m_grid;
    QToolButton *addButton(const char *name, const QString &text);
};

class TDictEntryForm : public QDialog {
    Q_OBJECT
public:
    // Add mode when row < 0; rename mode works on that row of the list.
    TDictEntryForm(const DictionaryKind &kind, TDictListForm *list, int row, QWidget *parent = nullptr);
    bool renaming() const { return m_row >= 0; }
    QLineEdit *input() const { return m_edit; }

public slots:
    void BtnSaveClick();

private:
    const DictionaryKind &m_kind;
    TDictListForm *m_list;
    int m_row;
    QLineEdit *m_edit;
};

// The named screens of each dictionary.
#define HC_DICT_LIST(cls, table)                                                                          \
    class cls : public TDictListForm {                                                                    \
    public:                                                                                               \
        explicit cls(QWidget *parent = nullptr) : TDictListForm(*Dictionaries::kind(table), parent) {}   \
    };
#define HC_DICT_ENTRY(cls, table)                                                                         \
    class cls : public TDictEntryForm {                                                                   \
    public:                                                                                               \
        cls(TDictListForm *list, int row, QWidget *parent = nullptr)                                     \
            : TDictEntryForm(*Dictionaries::kind(table), list, row, parent) {}                            \
    };

HC_DICT_LIST(TfrmMZSet, "nation_set")
HC_DICT_LIST(TfrmHYZKSet, "marriage_set")
HC_DICT_LIST(TfrmZZMMSet, "polity_set")
HC_DICT_LIST(TfrmWHCDSet, "literacy_set")
HC_DICT_LIST(TfrmSXZYSet, "specialty_set")
HC_DICT_LIST(TfrmLGYYSet, "ligang_set")
HC_DICT_LIST(TfrmZCSet, "technical_set")
HC_DICT_LIST(TfrmZWSet, "business_set")
HC_DICT_LIST(TfrmGZSet, "worktype_set")

HC_DICT_ENTRY(Tfrmmzset_add, "nation_set")
HC_DICT_ENTRY(Tfrmhyzkset_add, "marriage_set")
HC_DICT_ENTRY(Tfrmzzmmset_add, "polity_set")
HC_DICT_ENTRY(Tfrmwhcdset_add, "literacy_set")
HC_DICT_ENTRY(Tfrmsxzyset_add, "specialty_set")
HC_DICT_ENTRY(Tfrmlgyyset_add, "ligang_set")
HC_DICT_ENTRY(Tfrmzcset_add, "technical_set")
HC_DICT_ENTRY(Tfrmzwset_add, "business_set")
HC_DICT_ENTRY(Tfrmgzset_add, "worktype_set")

#undef HC_DICT_LIST
#undef HC_DICT_ENTRY

namespace Dictionaries {
// The named list screen of a kind (objectName = its class name).
TDictListForm *createList(const DictionaryKind &k, QWidget *parent);
// The named entry screen of a kind (objectName = its class name).
TDictEntryForm *createEntry(const DictionaryKind &k, TDictListForm *list, int row, QWidget *parent);
// Hands a list to the exporter set with SetDictionaryExporter; false when none is set.
bool runExport(QWidget *parent, const QString &title, const QStringList &values, int widthPx);
}
