#include "platform/QtMainThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace arvenhold::platform {
namespace {

// How often a nested wait looks at its condition when no event arrives.
constexpr int waitPollMs = 10;

}  // namespace

void QtMainThread::post(std::function<void()> step) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection);
}

void QtMainThread::serveUntil(const std::function<bool()>& done) {
    if (done()) return;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(waitPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start();
    loop.exec();
}

bool QtMainThread::isCurrent() const { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

}  // namespace arvenhold::platform
