#pragma once
// One program per user: a second start with file names ("Open with" in a file manager) hands
// them to the program already running, which takes them as one drop, instead of starting a
// second, separate order. The link is a local socket only this user can open.
#include <QHash>
#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// The socket's name for this user (VESMARK_INSTANCE overrides it, for tests).
QString instance_name();

// Hands files to the program listening on name; true once it has confirmed them.
bool hand_to_running(const QString& name, const QStringList& files, int timeout_ms = 3000);

class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    // Listens on name, taking over a socket left by a program that is gone.
    bool listen(const QString& name);

signals:
    void files_received(const QStringList& files);

private:
    void read_from(QLocalSocket* socket);
    QLocalServer* server_;
    QHash<QLocalSocket*, QByteArray> pending_; // what each connection sent so far
};
