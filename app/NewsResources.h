#pragma once

#include <QString>
#include <QUrl>

#include <vector>

namespace arvenhold::app {

// What a news page (or a style sheet of it) asks to be fetched before the
// text news view shows it: the style sheets its <link rel="stylesheet">
// elements name, and the pictures of its <img src>, its background
// attributes and the url(...) of its CSS (in <style>, style attributes and
// style sheets). Everything else a page may carry (scripts, frames, fonts,
// media) is not fetched.
struct NewsResource {
    enum class Kind { StyleSheet, Image };
    Kind kind;
    QUrl address;

    bool operator==(const NewsResource&) const = default;
};

// The resources of an HTML page at `base`, each resolved against it, in the
// order of the text, each address once; only http and https addresses.
// Any thread; no failure (text that is no HTML yields nothing).
std::vector<NewsResource> htmlResources(const QString& html, const QUrl& base);

// The pictures a style sheet at `base` names with url(...), resolved as above.
std::vector<NewsResource> styleSheetResources(const QString& css, const QUrl& base);

// Whether the view may fetch `address`: a valid http or https address.
bool isWebAddress(const QUrl& address);

}  // namespace arvenhold::app
