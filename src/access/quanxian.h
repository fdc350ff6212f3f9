#pragma once
#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class OperatorList;

// Opens the rights screen modally (the caller checks "quanxianset").
void OpenRightsScreen(QWidget *parent);

// Sets each operator's rights by ticking them in a tree.
class Tfrmquanxian : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmquanxian(QWidget *parent = nullptr);

    OperatorList *DBGridEh1;
    QTreeWidget *RzCheckTree1;
    QPushButton *SureBtn;
    QPushButton *CancelBtn;

    // The 106 right items in order.
    QList<QTreeWidgetItem *> rightItems() const { return m_items; }
    // Ticks of the 106 items in order.
    QList<bool> ticks() const;

    void FormShow();
    void LoadRights();
    void SureBtnClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QList<QTreeWidgetItem *> m_items;
    bool m_shown = false;
};
