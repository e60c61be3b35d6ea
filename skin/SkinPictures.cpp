#include "skin/SkinPictures.h"

#include <QPixmap>
#include <QtGlobal>

// The pictures live in a static library; naming their initialiser here makes
// the linker keep them and registers them before the first lookup.
static void registerSkinPictures()
{
#ifdef ARVENHOLD_SKIN_HAS_PICTURES
    static const bool registered = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    Q_UNUSED(registered);
#endif
}

namespace arvenhold::skin {

QImage skinPicture(const QString& file)
{
    registerSkinPictures();
    return QImage(QStringLiteral(":/skin/") + file);
}

QIcon applicationIcon() { return QIcon(QPixmap::fromImage(skinPicture(QStringLiteral("application_icon.png")))); }

}  // namespace arvenhold::skin
