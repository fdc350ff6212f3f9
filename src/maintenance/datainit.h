#pragma once
#include <QList>
#include <QString>
#include <functional>

class QWidget;

// Emptying the personnel data (reference lists and settings stay) and
// compacting the local settings file.
namespace DataInit {
struct Step {
    QString table;
    QString message;  // shown when its deletion fails
};
// The tables emptied, in their order.
const QList<Step> &steps();
// Runs "delete from <table>" for each step in order, stopping at the first
// failure; returns the index of the failed step, or -1 when all succeeded.
int run();
}

// "数据初始化": asks, empties the tables and then calls refreshList (the main list).
void RunDataInitialisation(QWidget *parent, const std::function<void()> &refreshList);
// "临时文件修复": asks, then compacts persontemp.mdb. True when it was compacted.
bool RepairTempFile(QWidget *parent);
