#include "skin/SkinPictures.h"

#include <QPixmap>
#include <QtGlobal>

// The pictures live in a static library; naming their initialiser here makes
// the linker keep them and registers them before the first lookup.
static void registerSkinPictures() {
#ifdef ARVENHOLD_SKIN_HAS_PICTURES
    static const bool registered = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    Q_UNUSED(registered);
#endif
}

namespace arvenhold::skin {

QImage skinPicture(const QString& file) {
    registerSkinPictures();
    return QImage(QStringLiteral(":/skin/") + file);
}

// The picture scaled to the usual icon sizes. The largest stays at 128 px:
// an X11 window icon is one property, and a 256 px one exceeds the request
// length that Qt accepts for it, which leaves the window without an icon.
QIcon applicationIcon() {
    const QImage picture = skinPicture(QStringLiteral("application_icon.png"));
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(QPixmap::fromImage(picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return icon;
}

}  // namespace arvenhold::skin
