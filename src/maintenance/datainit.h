#pragma once
#include "maintenance/datainitstore.h"
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;
class QWidget;

// "数据初始化": asks (the clerk types the company's name or "确认删除" to go
// on), makes a backup of the data, empties the tables and then calls
// refreshList (the main list).
void RunDataInitialisation(QWidget *parent, const std::function<void()> &refreshList);

// The question of the initialisation: 否 is the default button; 是 is
// enabled (and the default) only when ConfirmEdt holds the company's name or
// "确认删除".
class TfrmDataInitConfirm : public QDialog {
    Q_OBJECT
public:
    TfrmDataInitConfirm(const QString &company, QWidget *parent = nullptr);

    QLineEdit *ConfirmEdt;
    QPushButton *YesBtn;
    QPushButton *NoBtn;

    // The text typed goes on: the company's name (when set) or "确认删除".
    static bool confirms(const QString &typed, const QString &company);

private:
    QString m_company;
};
// "临时文件修复": asks, then compacts persontemp.mdb. True when it was compacted.
bool RepairTempFile(QWidget *parent);
