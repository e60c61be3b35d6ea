/*
 * Decides whether a reported address belongs to the news site and limits how often one outside
 * address is acted on.
 */
#include "app/NewsSiteAddress.h"

#include <QUrl>

namespace arvenhold::app {

QString canonicalAddress(const QString& address) {
    QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return address;
    const int defaultPort = url.scheme() == QLatin1String("https")  ? 443
                            : url.scheme() == QLatin1String("http") ? 80
                                                                    : -1;
    // Port 443 on https is dropped, but 8443 stays. Other schemes compare with -1, Qt's value for
    // no port, so nothing changes.
    if (url.port() == defaultPort) url.setPort(-1);
    return url.toString(QUrl::FullyEncoded);
}

bool isOnNewsSite(const QString& address, const QString& prefix) {
    return canonicalAddress(address).startsWith(canonicalAddress(prefix));
}

bool RepeatedAddressGuard::allows(const QString& address, Clock::time_point now) {
    // A refusal does not restart the second.
    if (address == last_ && now - lastAt_ < quietTime) return false;
    last_ = address;
    lastAt_ = now;
    return true;
}

}  // namespace arvenhold::app
