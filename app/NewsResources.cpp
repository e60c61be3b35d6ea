#include "app/NewsResources.h"

#include <QRegularExpression>

namespace arvenhold::app {
namespace {

// An attribute's value, quoted either way or bare, with the entities that
// addresses carry decoded.
QString attributeValue(const QRegularExpressionMatch& match, int firstGroup) {
    QString value;
    for (int group = firstGroup; group < firstGroup + 3 && value.isEmpty(); ++group) value = match.captured(group);
    value.replace(QLatin1String("&amp;"), QLatin1String("&"));
    value.replace(QLatin1String("&quot;"), QLatin1String("\""));
    value.replace(QLatin1String("&#39;"), QLatin1String("'"));
    return value.trimmed();
}

// name = "value" | 'value' | value
QRegularExpression attribute(const char* name) {
    return QRegularExpression(
        QStringLiteral("(?:^|\\s)%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>\"']+))").arg(QLatin1String(name)),
        QRegularExpression::CaseInsensitiveOption);
}

class Collector {
public:
    explicit Collector(const QUrl& base) : base_(base) {}

    void add(NewsResource::Kind kind, const QString& reference) {
        if (reference.isEmpty()) return;
        const QUrl address = base_.resolved(QUrl(reference)).adjusted(QUrl::RemoveFragment);
        if (!isWebAddress(address)) return;
        for (const NewsResource& known : found_)
            if (known.address == address) return;
        found_.push_back({kind, address});
    }

    void addCss(const QString& css) {
        static const QRegularExpression url(QStringLiteral("url\\(\\s*(?:\"([^\"]*)\"|'([^']*)'|([^)\\s]*))\\s*\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
        for (auto it = url.globalMatch(css); it.hasNext();)
            add(NewsResource::Kind::Image, attributeValue(it.next(), 1));
    }

    std::vector<NewsResource> take() { return std::move(found_); }

private:
    QUrl base_;
    std::vector<NewsResource> found_;
};

}  // namespace

std::vector<NewsResource> htmlResources(const QString& html, const QUrl& base) {
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression script(
        QStringLiteral("<script\\b.*?</script\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression styleBlock(
        QStringLiteral("<style\\b[^>]*>(.*?)</style\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<([a-zA-Z][a-zA-Z0-9]*)\\b([^>]*)>"));
    static const QRegularExpression src = attribute("src");
    static const QRegularExpression href = attribute("href");
    static const QRegularExpression rel = attribute("rel");
    static const QRegularExpression background = attribute("background");
    static const QRegularExpression style = attribute("style");

    QString text = html;
    text.remove(comment);
    text.remove(script);
    Collector found(base);
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch element = it.next();
        const QString name = element.captured(1).toLower();
        const QString attributes = element.captured(2);
        if (name == QLatin1String("style")) {
            const QRegularExpressionMatch block = styleBlock.match(text, element.capturedStart());
            if (block.hasMatch() && block.capturedStart() == element.capturedStart()) found.addCss(block.captured(1));
            continue;
        }
        if (name == QLatin1String("link")) {
            const auto relation = rel.match(attributes);
            if (relation.hasMatch() && attributeValue(relation, 1)
                                           .split(QLatin1Char(' '))
                                           .contains(QLatin1String("stylesheet"), Qt::CaseInsensitive))
                if (const auto target = href.match(attributes); target.hasMatch())
                    found.add(NewsResource::Kind::StyleSheet, attributeValue(target, 1));
            continue;
        }
        if (name == QLatin1String("img"))
            if (const auto target = src.match(attributes); target.hasMatch())
                found.add(NewsResource::Kind::Image, attributeValue(target, 1));
        if (const auto picture = background.match(attributes); picture.hasMatch())
            found.add(NewsResource::Kind::Image, attributeValue(picture, 1));
        if (const auto inline_ = style.match(attributes); inline_.hasMatch()) found.addCss(attributeValue(inline_, 1));
    }
    return found.take();
}

std::vector<NewsResource> styleSheetResources(const QString& css, const QUrl& base) {
    Collector found(base);
    found.addCss(css);
    return found.take();
}

bool isWebAddress(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace arvenhold::app
