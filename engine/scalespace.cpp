#include "scalespace.h"

#include "interval.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

int floorDiv(int a, int b)
{
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

ScaleSpace::ScaleSpace(const QString& name, std::vector<std::vector<long double>> sizePattern, QObject* /*parent*/)
    : QObject(nullptr), name(name)
{
    if (isTriangular(sizePattern))
        this->sizePattern = std::move(sizePattern);
}

QString ScaleSpace::getName() const
{
    return name;
}

void ScaleSpace::setName(const QString& newName)
{
    name = newName;
}

std::vector<std::vector<long double>> ScaleSpace::getSizePattern() const
{
    return sizePattern;
}

void ScaleSpace::setSizePattern(const std::vector<std::vector<long double>>& newSizePattern)
{
    if (isTriangular(newSizePattern) && &newSizePattern != &sizePattern)
        sizePattern = newSizePattern;
    emit sizeChanged(noteCount() + 1);
}

void ScaleSpace::setScaleSpace(const QString& newName, const std::vector<std::vector<long double>>& newSizePattern)
{
    setName(newName);
    setSizePattern(newSizePattern);
}

int ScaleSpace::noteCount() const
{
    return static_cast<int>(sizePattern.size());
}

long double ScaleSpace::getIntervalSize(int i, int j) const
{
    const int n = noteCount();
    if (n == 0)
        return 1;
    const int a = floorDiv(i, n);
    const int b = floorDiv(j, n);
    const int ib = i - a * n;
    const int jb = j - b * n;
    long double size = 1;
    if (ib > jb)
        size = sizePattern[jb][ib - jb - 1];
    else if (ib < jb)
        size = 1 / sizePattern[ib][jb - ib - 1];
    if (a == b)
        return size;
    return size * std::pow(sizePattern[0].back(), static_cast<long double>(a - b));
}

long double ScaleSpace::repetitionIntervalSize(const int& k) const
{
    if (sizePattern.empty())
        return 0;
    return std::pow(sizePattern[0].back(), static_cast<long double>(k));
}

int ScaleSpace::getBaseNote(const int& x) const
{
    const int n = noteCount();
    if (n == 0)
        return 0;
    return x - floorDiv(x, n) * n;
}

void ScaleSpace::setIntervalSize(const int& i, const int& j, const long double& value)
{
    if (j < 0 || j >= noteCount())
        return;
    const int k = i - j - 1;
    auto& row = sizePattern[j];
    if (k >= 0 && k < static_cast<int>(row.size()))
        row[k] = value;
}

void ScaleSpace::addNote(int note, std::vector<long double> sizes)
{
    const int n = noteCount();
    if (n == 0 || note < 0)
        return;

    const int remainder = note % n;
    const int p = remainder != 0 ? remainder : (note == 0 ? 0 : n);

    const std::size_t wanted = static_cast<std::size_t>(n) + 1;
    if (sizes.size() != wanted) {
        sizes.resize(wanted, 1.0L);
        // A new note 0 keeps the old repetition interval.
        if (p == 0)
            sizes[n] = sizePattern[0].back();
    }

    for (int i = 0; i < p; ++i)
        sizePattern[i].insert(sizePattern[i].begin() + (p - 1 - i), 1 / sizes[i]);
    sizePattern.insert(sizePattern.begin() + p, std::vector<long double>(sizes.begin() + p, sizes.end()));

    if (n <= 1)
        emit spaceTooSmall(false);
    emit sizeChanged(n + 2);
}

void ScaleSpace::removeNote(int note)
{
    const int n = noteCount();
    if (n == 0 || note < 0)
        return;

    const int r = note % n;
    if (r != 0) {
        for (int i = 0; i < r; ++i)
            sizePattern[i].erase(sizePattern[i].begin() + (r - 1 - i));
        sizePattern.erase(sizePattern.begin() + r);
    } else {
        // Old note 1 becomes note 0; its repetition (n + 1) keeps the repetition interval.
        std::vector<int> rest;
        for (int k = 1; k < n; ++k)
            rest.push_back(k);
        rest.push_back(n + 1);
        setSizePattern(makeSubSizePattern(rest));
    }

    if (noteCount() == 1)
        emit spaceTooSmall(true);
    emit sizeChanged(noteCount() + 1);
}

std::vector<std::vector<long double>> ScaleSpace::makeSubSizePattern(std::vector<int> notes) const
{
    if (notes.empty())
        return sizePattern;
    std::sort(notes.begin(), notes.end());
    const std::size_t k = notes.size();
    std::vector<std::vector<long double>> result(k - 1);
    for (std::size_t i = 0; i + 1 < k; ++i) {
        result[i].reserve(k - 1 - i);
        for (std::size_t j = i + 1; j < k; ++j)
            result[i].push_back(getIntervalSize(notes[j], notes[i]));
    }
    return result;
}
