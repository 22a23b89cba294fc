#include "instance_link.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <unistd.h>

namespace {
const QByteArray greeting = "VESMARK-FILES 1\n";
const QByteArray confirmation = "OK\n";
// A hand-over is a few file names; anything longer is not one.
constexpr qint64 longest_message = 4 << 20;
} // namespace

QString instance_name()
{
    const QString forced = qEnvironmentVariable("VESMARK_INSTANCE");
    if (!forced.isEmpty())
        return forced;
    return QStringLiteral("vesmark-%1").arg(::getuid());
}

bool hand_to_running(const QString& name, const QStringList& files, int timeout_ms)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeout_ms))
        return false;
    // One name a line, an empty line at the end; a name holding a line break cannot be sent.
    QByteArray message = greeting;
    for (const QString& f : files)
        if (!f.contains(QLatin1Char('\n')))
            message += f.toUtf8() + '\n';
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeout_ms))
        return false;
    QByteArray answer;
    while (answer.size() < confirmation.size() && socket.waitForReadyRead(timeout_ms))
        answer += socket.readAll();
    return answer.startsWith(confirmation);
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this))
{
    // Only this user's programs may hand files over.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
                pending_.remove(socket);
                socket->deleteLater();
            });
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read_from(socket); });
        }
    });
}

void InstanceServer::read_from(QLocalSocket* socket)
{
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    if (buffer.size() > longest_message || !buffer.startsWith(greeting.left(buffer.size()))) {
        pending_.remove(socket);
        socket->abort();
        return;
    }
    if (buffer.size() <= greeting.size() || !buffer.endsWith("\n\n"))
        return; // more to come
    QStringList files;
    for (const QByteArray& line : buffer.mid(greeting.size()).split('\n')) {
        const QString path = QString::fromUtf8(line);
        if (QDir::isAbsolutePath(path))
            files << QDir::cleanPath(path);
    }
    buffer.clear();
    socket->write(confirmation);
    socket->flush();
    emit files_received(files);
}

bool InstanceServer::listen(const QString& name)
{
    if (server_->listen(name))
        return true;
    // A socket file left by a program that crashed: nobody answers on it, so it is taken over.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500))
        return false; // a program is running there
    QLocalServer::removeServer(name);
    return server_->listen(name);
}
