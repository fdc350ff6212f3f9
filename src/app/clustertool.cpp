// hcperson-cluster: one command for each step of a three-computer database.
#include "data/clustersetup.h"
#include "ground/paths.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {
// The text is converted to the local 8-bit encoding for the console. Flushing after each line
// keeps stdout and stderr output in order when both go to the same terminal.
void print(const QString &text, FILE *to = stdout)
{
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
    std::fflush(to);
}

// Exit code 2 marks wrong usage, separate from 1, which marks a failed step or a bad folder.
int usage()
{
    print(QStringLiteral(
              "用法（以运行本程序的账户执行）：\n"
              "  hcperson-cluster setup --node 本机地址 --members 地址1,地址2,地址3 [--port 端口] [程序文件夹]\n"
              "      把集群设置写入程序文件夹的 mysql/my.ini（三台电脑都要执行）\n"
              "  hcperson-cluster found [程序文件夹]   在第一台（或最后停止的）电脑上建立集群\n"
              "  hcperson-cluster join --key network.key [程序文件夹]   其他电脑加入集群\n"
              "  hcperson-cluster start | stop | status [程序文件夹]\n"
              "  地址可写成 主机:端口；--gcomm-port、--ist-port、--sst-port 改变集群通信端口（4567、4568、4444）。\n"
              "  程序文件夹默认为本程序的文件夹（安装版为 ~/.local/share/hcperson）。"),
          stderr);
    return 2;
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString action = args.takeFirst();
    ClusterSetup::Options o;
    QString key, folder;
    // Takes the next argument as a port. A missing value gives 0, and non-numbers or values
    // outside 1..65535 fail: "--port 70000" and "--port abc" both lead to usage().
    auto number = [&](int *to) {
        bool ok = false;
        *to = args.isEmpty() ? 0 : args.takeFirst().toInt(&ok);
        return ok && *to > 0 && *to < 65536;
    };
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        bool ok = true;
        // Options that need a value only match when one follows. A trailing "--node" falls through
        // to the last branch and is rejected.
        if (a == QLatin1String("--node") && !args.isEmpty())
            o.node = args.takeFirst();
        else if (a == QLatin1String("--members") && !args.isEmpty())
            o.members = args.takeFirst().split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (a == QLatin1String("--key") && !args.isEmpty())
            key = QFileInfo(args.takeFirst()).absoluteFilePath();
        else if (a == QLatin1String("--port"))
            ok = number(&o.port);
        else if (a == QLatin1String("--gcomm-port"))
            ok = number(&o.gcommPort);
        else if (a == QLatin1String("--ist-port"))
            ok = number(&o.istPort);
        else if (a == QLatin1String("--sst-port"))
            ok = number(&o.sstPort);
        else if (!a.startsWith(QLatin1String("--")) && folder.isEmpty())
            folder = a;
        else
            ok = false;
        if (!ok)
            return usage();
    }
    // The chosen folder is also handed to AppPaths so that later path lookups start from it.
    folder = folder.isEmpty() ? AppPaths::programDir() : QDir(folder).absolutePath();
    AppPaths::setProgramDir(folder);
    // This check runs before the action is matched, so an unknown action in a bad folder reports
    // the folder, not usage.
    if (!QFileInfo(folder + QStringLiteral("/mysql")).isDir()) {
        print(QStringLiteral("%1 不是程序文件夹（没有 mysql 文件夹）。").arg(folder), stderr);
        return 1;
    }
    QStringList done;
    QString error;
    bool ok = false;
    if (action == QLatin1String("setup"))
        ok = ClusterSetup::setup(folder, o, &done, &error);
    else if (action == QLatin1String("found"))
        ok = ClusterSetup::found(folder, &done, &error);
    else if (action == QLatin1String("join"))
        ok = ClusterSetup::join(folder, key, &done, &error);
    else if (action == QLatin1String("start"))
        ok = ClusterSetup::start(folder, &done, &error);
    else if (action == QLatin1String("stop"))
        ok = ClusterSetup::stop(folder, &done, &error);
    else if (action == QLatin1String("status")) {
        // status only collects lines and has no failure result of its own.
        done = ClusterSetup::status(folder);
        ok = true;
    } else
        return usage();
    // Lines from completed steps are printed even when the action fails, followed by the error on
    // stderr.
    for (const QString &line : done)
        print(line);
    if (!ok)
        print(error, stderr);
    return ok ? 0 : 1;
}
