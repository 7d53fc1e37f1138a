#include "spacesource.h"

#include "dbmanager.h"
#include "dbutils.h"
#include "scalafile.h"

#include <QFileInfo>

namespace {

bool loadScala(const QString& path, LoadedSpace& space, QString& error)
{
    ScalaScale scale;
    QString problem;
    if (!readScalaFile(path, scale, problem)) {
        error = QStringLiteral("'%1' is not a valid Scala file: %2").arg(path, problem);
        return false;
    }
    space.sizePattern = scalaSizePattern(scale);
    return true;
}

bool loadScaleSpaceFile(const QString& path, LoadedSpace& space, QString& error)
{
    QString reason;
    if (!dbManager::readScaleSpaceFile(path, space.sizePattern, space.typedWeights, &reason)) {
        error = QStringLiteral("cannot open '%1': %2").arg(path, reason);
        return false;
    }
    return true;
}

} // namespace

bool loadSpace(const QString& argument, LoadedSpace& space, QString& error)
{
    for (const auto& [name, pattern] : dbUtils::initialPatterns()) {
        if (name == argument) {
            space = {name, pattern};
            return true;
        }
    }

    const QFileInfo info(argument);
    if (!info.exists()) {
        error = QStringLiteral("no such file or built-in scale space '%1'").arg(argument);
        return false;
    }
    if (!info.isFile()) {
        error = QStringLiteral("'%1' is not a file").arg(argument);
        return false;
    }
    space.name = info.completeBaseName();
    if (info.suffix().compare(QLatin1String("scl"), Qt::CaseInsensitive) == 0)
        return loadScala(argument, space, error);
    return loadScaleSpaceFile(argument, space, error);
}
