#ifndef SPACESOURCE_H
#define SPACESOURCE_H

#include <QString>

#include <vector>

/// A scale space as the command line names it, read but not yet checked for shape.
struct LoadedSpace
{
    QString name;
    std::vector<std::vector<long double>> sizePattern;
    /// The weights typed for the notes of a scale-space file, in the layout of the sizes; empty when it holds none.
    std::vector<std::vector<long double>> typedWeights;
};

/// Reads a built-in scale space by name, a Scala file (.scl) or a scale-space file.
/// Never creates or changes a file. On failure returns false with a one-line message.
bool loadSpace(const QString& argument, LoadedSpace& space, QString& error);

#endif // SPACESOURCE_H
