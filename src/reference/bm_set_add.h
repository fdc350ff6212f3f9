#pragma once
// The department entry screen: a new department under a parent, or a new
// name for a department.
#include <QDialog>

class QLabel;
class QLineEdit;

class Tfrmbm_set_add : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Rename };
    struct Input {
        Mode mode = Mode::Add;
        QString parentName;  // the root text for a top-level department
        int level = 0;       // adding: the parent's level; renaming: the department's
        int id = 0;          // renaming: the department
        int parentId = 0;    // adding: the parent (0: the root); renaming: its parent
        QString oldName;
    };
    explicit Tfrmbm_set_add(const Input &in, QWidget *parent = nullptr);

    QLineEdit *input() const { return m_edit; }
    // After a save: the name saved and (adding) the new department's id.
    QString savedName() const { return m_saved; }
    int newId() const { return m_newId; }
    // True when the department (renaming) or the parent (adding) was found
    // deleted elsewhere: the caller reads its tree again.
    bool treeStale() const { return m_treeStale; }
    // The parent's name as shown: the first 20 characters on a line of their own.
    static QString parentDisplay(const QString &name);

public slots:
    void BtnSaveClick();

private:
    Input m_in;
    QLineEdit *m_edit;
    QString m_saved;
    int m_newId = 0;
    bool m_treeStale = false;
};
