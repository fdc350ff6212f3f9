#pragma once
#include <QList>
#include <QString>

// Emptying the personnel data (reference lists and settings stay). No widgets here.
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
