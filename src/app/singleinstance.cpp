#include "app/singleinstance.h"
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QWidget>

SingleInstance::SingleInstance(const QString &programDir, QObject *parent) : QObject(parent)
{
    const QByteArray h =
        QCryptographicHash::hash(QDir(programDir).absolutePath().toUtf8(), QCryptographicHash::Sha1).toHex();
    m_name = QStringLiteral("hcperson-") + QString::fromLatin1(h.left(20));
}

bool SingleInstance::anotherRunning()
{
    QLocalSocket s;
    s.connectToServer(m_name);
    if (!s.waitForConnected(1000))
        return false;
    s.write("raise\n");
    s.waitForBytesWritten(1000);
    s.disconnectFromServer();
    return true;
}

bool SingleInstance::askFirstToRaise(int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    while (!anotherRunning()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A name left over by a copy that did not end cleanly.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *c = m_server->nextPendingConnection()) {
            connect(c, &QLocalSocket::readyRead, this, [this, c] {
                if (c->readAll().startsWith("raise"))
                    raiseWindow();
            });
            connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
        }
    });
    return true;
}

void SingleInstance::raiseWindow()
{
    emit raiseRequested();
    // An open modal screen (the login, the leave lock) comes forward; a hidden
    // main window stays hidden, so a second start cannot get round the lock.
    QWidget *target = QApplication::activeModalWidget();
    if (!target) {
        if (!m_window || !m_window->isVisible())
            return;
        target = m_window;
    }
    // Back to the state it had before it was minimised (maximised stays maximised).
    if (target->isMinimized())
        target->setWindowState(target->windowState() & ~Qt::WindowMinimized);
    target->raise();
    target->activateWindow();
}

void SingleInstance::setWindow(QWidget *w) { m_window = w; }
