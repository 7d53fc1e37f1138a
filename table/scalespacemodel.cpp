#include "scalespacemodel.h"

#include "celleditcommand.h"
#include "numberformat.h"
#include "scalespace.h"
#include "tuningrules.h"

#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <unordered_map>

namespace {

const QList<int>& changedRoles()
{
    static const QList<int> roles = {Qt::DisplayRole, Qt::EditRole};
    return roles;
}

/// Whether two size patterns hold the same values, bit for bit (so a NaN equals itself).
bool samePattern(const std::vector<std::vector<long double>>& one, const std::vector<std::vector<long double>>& other)
{
    if (one.size() != other.size())
        return false;
    for (std::size_t row = 0; row < one.size(); ++row) {
        if (one[row].size() != other[row].size())
            return false;
        for (std::size_t k = 0; k < one[row].size(); ++k) {
            // The ten bytes of the x87 extended value; the padding bytes are left out.
            if (std::memcmp(&one[row][k], &other[row][k], 10) != 0)
                return false;
        }
    }
    return true;
}

quint64 cellKey(const int& row, const int& column)
{
    return (static_cast<quint64>(static_cast<quint32>(row)) << 32) | static_cast<quint32>(column);
}

} // namespace

struct ScaleSpaceModel::WeightSnapshot
{
    struct Weight
    {
        long double weight;
        long double shown;
    };
    /// The change the weights are taken before; cells that entered the square with it
    /// or later had no weight then.
    quint32 stamp = 0;
    bool taken = false;
    std::unordered_map<quint64, Weight> cells;
};

ScaleSpaceModel::ScaleSpaceModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

ScaleSpaceModel::ScaleSpaceModel(ScaleSpace* scaleSpace, QObject* parent)
    : QAbstractTableModel(parent),
      range(scaleSpace ? scaleSpace->noteCount() + 1 : 0),
      scaleSpace(scaleSpace)
{
    updateCache(0);
}

// ---- Qt model ----

int ScaleSpaceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : cachedRange;
}

int ScaleSpaceModel::columnCount(const QModelIndex& parent) const
{
    return rowCount(parent);
}

QVariant ScaleSpaceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return makeValue(index.row(), index.column());
}

bool ScaleSpaceModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only cells of this table, and only while the space has notes to edit.
    if (index.model() != this || !inCachedSquare(index.row(), index.column()) || !hasNotes())
        return false;
    if (index.row() == index.column())
        return false;
    bool ok = false;
    const long double editValue = makeDataValue(index, value, role, ok);
    const QString typed = value.toString().trimmed();
    if (!ok) {
        if (role == Qt::EditRole && value.canConvert<QString>())
            emit editRefused(typed, QStringLiteral("not a number"));
        return false;
    }
    if (intervalMode != Size && intervalMode != Weight)
        return true;
    if (intervalMode == Size) {
        // Whatever the table holds must be a space that can be saved and read back.
        const QString reason = sizeRefusal(index.row(), index.column(), editValue);
        if (!reason.isEmpty()) {
            emit editRefused(typed, reason);
            return false;
        }
    }
    if (undoStack)
        undoStack->push(new CellEditCommand(this, index.row(), index.column(), intervalMode, editValue));
    else
        applyEdit(index.row(), index.column(), intervalMode, editValue);
    return true;
}

Qt::ItemFlags ScaleSpaceModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.isValid())
        result |= Qt::ItemIsEditable;
    return result;
}

// ---- Settings ----

void ScaleSpaceModel::setRange(int newRange)
{
    newRange = std::max(newRange, 0);
    if (newRange == range)
        return;
    beginResetModel();
    const int oldRange = cachedRange;
    range = newRange;
    updateCache(oldRange);
    endResetModel();
}

void ScaleSpaceModel::setPrecision(const int& newPrecision)
{
    if (newPrecision == precision)
        return;
    beginResetModel();
    precision = newPrecision;
    updateDisplayCaches();
    endResetModel();
}

void ScaleSpaceModel::setDisplayMode(DisplayMode mode)
{
    if (mode == displayMode)
        return;
    beginResetModel();
    displayMode = mode;
    refreshSizeDisplayCache();
    endResetModel();
}

void ScaleSpaceModel::setIntervalMode(IntervalMode mode)
{
    if (mode == intervalMode)
        return;
    beginResetModel();
    intervalMode = mode;
    endResetModel();
}

void ScaleSpaceModel::setAttenuation(int newAttenuation)
{
    if (newAttenuation == attenuation)
        return;
    beginResetModel();
    previousAttenuation = attenuation;
    attenuation = newAttenuation;
    refreshWeightCache();
    endResetModel();
}

void ScaleSpaceModel::setWeightFunction(const std::function<long double(long double)>& function)
{
    beginResetModel();
    weightFunction = function;
    weightMode = Function;
    refreshWeightCache();
    endResetModel();
}

void ScaleSpaceModel::setWeightMode(WeightMode mode)
{
    if (mode == weightMode)
        return;
    weightMode = mode;
    if (weightMode == Arbitrary)
        emit weightModeArbitrary();
}

void ScaleSpaceModel::reset()
{
    beginResetModel();
    updateCache(0);
    endResetModel();
}

void ScaleSpaceModel::setScaleSpace(ScaleSpace* newScaleSpace)
{
    beginResetModel();
    scaleSpace = newScaleSpace;
    updateCache(0);
    endResetModel();
}

void ScaleSpaceModel::setUndoStack(QUndoStack* stack)
{
    undoStack = stack;
}

int ScaleSpaceModel::getRange() const
{
    return range;
}

int ScaleSpaceModel::getPrecision() const
{
    return precision;
}

ScaleSpaceModel::DisplayMode ScaleSpaceModel::getDisplayMode() const
{
    return displayMode;
}

ScaleSpaceModel::IntervalMode ScaleSpaceModel::getIntervalMode() const
{
    return intervalMode;
}

ScaleSpaceModel::WeightMode ScaleSpaceModel::getWeightMode() const
{
    return weightMode;
}

// ---- Cell accessors ----

const ScaleSpaceModel::CellCache& ScaleSpaceModel::cellCache(const int& row, const int& column) const
{
    return cell(row, column);
}

Interval ScaleSpaceModel::interval(const int& row, const int& column) const
{
    if (inCachedSquare(row, column))
        return cachedInterval(row, column);
    const long double size = computedSize(row, column);
    return Interval(size, calculateIntervalWeight(size));
}

long double ScaleSpaceModel::sizeValue(const int& row, const int& column) const
{
    if (inCachedSquare(row, column))
        return displayValue(cachedInterval(row, column).size);
    return displayValue(computedSize(row, column));
}

long double ScaleSpaceModel::weightValue(const int& row, const int& column) const
{
    if (inCachedSquare(row, column))
        return cachedInterval(row, column).weight;
    return calculateIntervalWeight(computedSize(row, column));
}

long double ScaleSpaceModel::currentValue(const int& row, const int& column) const
{
    switch (intervalMode) {
    case Size:
        return sizeValue(row, column);
    case Weight:
        return weightValue(row, column);
    }
    return 1;
}

QString ScaleSpaceModel::calculateValue(const int& row, const int& column) const
{
    const long double size = computedSize(row, column);
    if (intervalMode == Size)
        return sizeText(size);
    return weightText(calculateIntervalWeight(size));
}

QString ScaleSpaceModel::makeValue(int row, int column) const
{
    if (!inCachedSquare(row, column))
        return calculateValue(row, column);
    switch (intervalMode) {
    case Size:
        return cell(row, column).sizeString;
    case Weight:
        return cell(row, column).weightString;
    }
    return QStringLiteral("Invalid Interval Mode");
}

long double ScaleSpaceModel::calculateIntervalWeight(const long double& size) const
{
    if (weightMode == Arbitrary)
        return 1;
    return attenuatedWeight(weightFunction, size, attenuation);
}

// ---- Texts and typed values ----

QString ScaleSpaceModel::sizeText(const long double& size) const
{
    if (displayMode == Cents)
        return styledNumber(1200 * std::log2(size), precision, NumberKind::Cents, numberStyle);
    return styledNumber(size, precision, NumberKind::Size, numberStyle);
}

QString ScaleSpaceModel::weightText(const long double& weight) const
{
    return styledNumber(weight, precision, NumberKind::Weight, numberStyle);
}

QString ScaleSpaceModel::defaultText() const
{
    switch (intervalMode) {
    case Size:
        return displayMode == Decimal ? QStringLiteral("1") : QStringLiteral("0");
    case Weight:
        return QStringLiteral("1");
    }
    return QString();
}

long double ScaleSpaceModel::makeDataValue(const QModelIndex& index, const QVariant& value, const int& role,
                                           bool& ok) const
{
    ok = false;
    if (!index.isValid() || !value.canConvert<QString>() || role != Qt::EditRole)
        return 1;
    const QString text = value.toString().trimmed();

    bool isNumber = false;
    text.toDouble(&isNumber);
    const bool isFraction = isFractionText(text);
    if ((!isNumber && !isFraction) || text.isEmpty() || index.row() == index.column())
        return 1;

    long double typed = 1;
    if (isFraction) {
        // A zero denominator passes the shape test; the edit is refused like any bad text.
        try {
            typed = parseFraction(text);
        } catch (const std::exception&) {
            return 1;
        }
    } else if (!readLongDouble(text, typed, true)) {
        return 1;
    }

    ok = true;
    if (intervalMode == Size)
        return forceEditValueRatio(typed);
    return typed;
}

long double ScaleSpaceModel::forceEditValueRatio(const long double& value) const
{
    switch (displayMode) {
    case Decimal:
        return value;
    case Cents:
        return std::pow(2.0L, value / 1200);
    }
    return 1;
}

// ---- Editing ----

QString ScaleSpaceModel::sizeRefusal(const int& row, const int& column, const long double& size) const
{
    if (!std::isfinite(size) || !(size > 0))
        return QStringLiteral("a size must be a positive number");
    const long double stored = storedSizeFor(row, column, size);
    if (!std::isfinite(stored) || !(stored > 0) || !std::isnormal(stored))
        return QStringLiteral("the scale space cannot hold that size");
    return QString();
}

long double ScaleSpaceModel::storedSizeFor(const int& row, const int& column, const long double& size) const
{
    const int n = scaleSpace->noteCount();
    const int d = column - row;
    if (d % n == 0)
        return std::pow(size, static_cast<long double>(n) / d);
    const int a = scaleSpace->getBaseNote(row);
    const int b = scaleSpace->getBaseNote(column);
    // The cell is the stored pair size (or its inverse) times R^k, k the repetitions between
    // the notes. Solving for the pair size, rather than scaling it by typed / shown, lets a
    // cell that shows 0, inf or nan be typed back to a real size.
    const long double repetitions = scaleSpace->repetitionIntervalSize((column - b) / n - (row - a) / n);
    return a < b ? size / repetitions : repetitions / size;
}

std::pair<int, int> ScaleSpaceModel::storedEntry(const int& row, const int& column) const
{
    const int n = scaleSpace->noteCount();
    if ((column - row) % n == 0)
        return {n, 0};
    const int a = scaleSpace->getBaseNote(row);
    const int b = scaleSpace->getBaseNote(column);
    return {std::max(a, b), std::min(a, b)};
}

std::vector<std::pair<int, int>> ScaleSpaceModel::touchedCells(const int& row, const int& column,
                                                               const IntervalMode& mode, const long double& value) const
{
    std::vector<std::pair<int, int>> cells;
    if (mode == Weight) {
        // A weight of 1 or more changes every other weight too; those are for a snapshot.
        const long double w = value < 0 ? 0 : value;
        if (w < 1 || w >= 1)
            cells = {{row, column}, {column, row}};
        return cells;
    }
    const auto [hi, lo] = storedEntry(row, column);
    const int n = scaleSpace->noteCount();
    if (hi == n)
        return cells; // every cell: a snapshot's work
    for (int x = lo; x < cachedRange; x += n) {
        for (int y = hi; y < cachedRange; y += n) {
            cells.emplace_back(x, y);
            cells.emplace_back(y, x);
        }
    }
    return cells;
}

ScaleSpaceModel::EditRecord ScaleSpaceModel::applyEdit(const int& row, const int& column, const IntervalMode& mode,
                                                       const long double& value)
{
    EditRecord record;
    record.row = row;
    record.column = column;
    record.mode = mode;
    record.value = value;
    record.oldWeightMode = weightMode;
    if (!hasNotes() || (mode == Weight && !inCachedSquare(row, column)))
        return record;
    if (mode == Size) {
        std::tie(record.hi, record.lo) = storedEntry(row, column);
        record.oldSize = scaleSpace->getIntervalSize(record.hi, record.lo);
    }
    // Computed weights follow from the sizes and the weight function; only typed ones are kept.
    std::shared_ptr<WeightSnapshot> snapshot;
    if (weightMode == Arbitrary) {
        for (const auto& [r, c] : touchedCells(row, column, mode, value))
            record.oldWeights.push_back(savedWeight(r, c));
        // The change of every weight this edit notes takes them lazily.
        snapshot = std::make_shared<WeightSnapshot>();
        nextSnapshot = snapshot;
    }
    if (mode == Size)
        setSizeData(index(row, column), value);
    else
        setWeightData(index(row, column), value);
    nextSnapshot.reset();
    if (snapshot && snapshot->taken)
        record.weightsBefore = snapshot;
    return record;
}

void ScaleSpaceModel::revertEdit(const EditRecord& record)
{
    if (!hasNotes())
        return;
    const std::vector<std::pair<int, int>> cells = touchedCells(record.row, record.column, record.mode, record.value);
    const bool typedAtLeastOne = record.mode == Weight && (record.value < 0 ? 0 : record.value) >= 1;
    const bool repetition = record.mode == Size && record.hi == scaleSpace->noteCount();
    const bool backToFunction = record.oldWeightMode == Function && weightMode == Arbitrary;
    if (backToFunction)
        weightMode = Function;
    if (record.mode == Size) {
        scaleSpace->setIntervalSize(record.hi, record.lo, record.oldSize);
        if (repetition) {
            updateCache(0);
        } else {
            for (const auto& [r, c] : cells)
                updateCache(r, c);
        }
    } else if (backToFunction) {
        if (typedAtLeastOne) {
            refreshWeightCache();
        } else {
            for (const auto& [r, c] : cells)
                updateCacheWeight(r, c);
        }
    }
    if (record.weightsBefore) {
        CacheChange restore;
        restore.kind = CacheChange::Restore;
        restore.restored = record.weightsBefore;
        noteChange(restore);
    }
    for (const SavedWeight& saved : record.oldWeights)
        putBack(saved);
    if (backToFunction)
        emit weightModeFunction();
    if (typedAtLeastOne || repetition) {
        if (cachedRange > 0)
            emit dataChanged(index(0, 0), index(cachedRange - 1, cachedRange - 1), changedRoles());
    } else {
        for (const auto& [r, c] : cells)
            emitCellChanged(r, c);
    }
}

std::vector<ScaleSpaceModel::SavedWeight> ScaleSpaceModel::typedWeights() const
{
    std::vector<SavedWeight> weights;
    if (weightMode != Arbitrary)
        return weights;
    weights.reserve(cache.size());
    for (int r = 0; r < cachedRange; ++r) {
        for (int c = 0; c < cachedRange; ++c)
            weights.push_back(savedWeight(r, c));
    }
    return weights;
}

void ScaleSpaceModel::restoreTypedWeights(const WeightMode& mode, const std::vector<SavedWeight>& weights)
{
    if (mode != Arbitrary || weightMode != Arbitrary)
        return;
    for (const SavedWeight& saved : weights)
        putBack(saved);
    if (cachedRange > 0)
        emit dataChanged(index(0, 0), index(cachedRange - 1, cachedRange - 1), changedRoles());
}

std::vector<std::vector<long double>> ScaleSpaceModel::typedWeightPattern(std::vector<int> notes) const
{
    std::vector<std::vector<long double>> weights;
    if (weightMode != Arbitrary || notes.size() < 2)
        return weights;
    std::sort(notes.begin(), notes.end());
    weights.resize(notes.size() - 1);
    for (std::size_t low = 0; low + 1 < notes.size(); ++low) {
        for (std::size_t high = low + 1; high < notes.size(); ++high) {
            // The value the cell shows: a typed 0 stays 0, while the search takes the
            // smallest positive weight for it, as it does for the cell itself.
            weights[low].push_back(inCachedSquare(notes[low], notes[high])
                                       ? savedWeight(notes[low], notes[high]).shown
                                       : weightValue(notes[low], notes[high]));
        }
    }
    return weights;
}

void ScaleSpaceModel::setTypedWeightPattern(const std::vector<std::vector<long double>>& weights)
{
    if (weights.empty())
        return;
    setWeightMode(Arbitrary);
    for (std::size_t low = 0; low < weights.size(); ++low) {
        for (std::size_t k = 0; k < weights[low].size(); ++k) {
            const int row = static_cast<int>(low);
            const int column = static_cast<int>(low + k + 1);
            const long double shown = weights[low][k];
            putBack({row, column, shown, shown});
            putBack({column, row, shown, shown});
        }
    }
    if (cachedRange > 0)
        emit dataChanged(index(0, 0), index(cachedRange - 1, cachedRange - 1), changedRoles());
}

ScaleSpaceModel::WeightingRecord ScaleSpaceModel::changeWeighting(const std::function<void()>& change)
{
    WeightingRecord record{weightFunction, weightMode, attenuation, previousAttenuation, nullptr};
    // Computed weights follow from the settings; typed ones are taken before the change.
    std::shared_ptr<WeightSnapshot> snapshot;
    if (weightMode == Arbitrary) {
        snapshot = std::make_shared<WeightSnapshot>();
        nextSnapshot = snapshot;
    }
    change();
    nextSnapshot.reset();
    if (snapshot && snapshot->taken)
        record.weightsBefore = snapshot;
    return record;
}

void ScaleSpaceModel::restoreWeighting(const WeightingRecord& record)
{
    beginResetModel();
    weightFunction = record.function;
    weightMode = record.mode;
    attenuation = record.attenuation;
    previousAttenuation = record.previousAttenuation;
    if (record.weightsBefore) {
        CacheChange restore;
        restore.kind = CacheChange::Restore;
        restore.restored = record.weightsBefore;
        noteChange(restore);
    } else if (weightMode == Function) {
        refreshWeightCache();
    }
    endResetModel();
}

ScaleSpaceModel::SavedWeight ScaleSpaceModel::savedWeight(const int& row, const int& column) const
{
    const std::size_t position = cellPosition(row, column);
    bringUpToDate(position);
    return {row, column, cache[position].interval.weight, cellStates[position].weightShown};
}

void ScaleSpaceModel::putBack(const SavedWeight& saved) const
{
    if (!inCachedSquare(saved.row, saved.column))
        return;
    const std::size_t position = cellPosition(saved.row, saved.column);
    bringUpToDate(position);
    cache[position].interval.setWeight(saved.weight);
    // The text follows the value it showed, so a later re-format shows the same.
    cellStates[position].weightShown = saved.shown;
    cellStates[position].textsStale = true;
}

void ScaleSpaceModel::setSizeData(const QModelIndex& index, const long double& size)
{
    const int r = index.row();
    const int c = index.column();
    const int n = scaleSpace->noteCount();
    const int d = c - r;

    if (d % n == 0) {
        // The cell spans whole repetitions: change the repetition interval so it shows the typed size.
        scaleSpace->setIntervalSize(n, 0, storedSizeFor(r, c, size));
        updateCache(0);
        emit dataChanged(this->index(0, 0), this->index(cachedRange - 1, cachedRange - 1), changedRoles());
        return;
    }

    const auto [hi, lo] = storedEntry(r, c);
    storePairSize(hi, lo, storedSizeFor(r, c, size));

    std::vector<std::pair<int, int>> changed;
    for (int x = lo; x < cachedRange; x += n) {
        for (int y = hi; y < cachedRange; y += n) {
            updateCache(x, y);
            updateCache(y, x);
            changed.emplace_back(x, y);
            changed.emplace_back(y, x);
        }
    }
    for (const auto& [row, column] : changed)
        emitCellChanged(row, column);
}

void ScaleSpaceModel::setWeightData(const QModelIndex& index, const long double& weight)
{
    if (weightMode == Function) {
        weightMode = Arbitrary;
        emit weightModeArbitrary();
    }

    const int r = index.row();
    const int c = index.column();
    const long double w = weight < 0 ? 0 : weight;
    // Written as two tests so that a NaN changes nothing.
    if (w < 1) {
        updateCacheWeight(w, r, c);
        updateCacheWeight(w, c, r);
        emitCellChanged(r, c);
        emitCellChanged(c, r);
    } else if (w >= 1) {
        // The edited pair becomes the reference; every other weight keeps its ratio to it.
        updateCacheWeight(1, r, c);
        updateCacheWeight(1, c, r);
        divideWeights(w, r, c);
        emit dataChanged(this->index(0, 0), this->index(cachedRange - 1, cachedRange - 1), changedRoles());
    }
}

void ScaleSpaceModel::emitCellChanged(const int& row, const int& column)
{
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, changedRoles());
}

// ---- Cache maintenance ----

void ScaleSpaceModel::resizeCache(const int& oldRange) const
{
    const int newRange = hasNotes() ? range : 0;
    const std::size_t cells = static_cast<std::size_t>(newRange) * static_cast<std::size_t>(newRange);
    const int kept = std::min(oldRange, newRange);
    if (kept == 0 && cache.size() == cells) {
        // Nothing is kept and the side stays: every cell is about to be computed anew,
        // so the old cells may stay where they are.
        cachedRange = newRange;
        return;
    }
    std::vector<CellCache> resized(cells);
    // A new cell has followed nothing yet; the change about to be noted fills it.
    CellState fresh;
    fresh.stamp = changesEnd();
    fresh.born = fresh.stamp;
    std::vector<CellState> resizedStates(cells, fresh);
    for (int r = 0; r < kept; ++r) {
        for (int c = 0; c < kept; ++c) {
            const std::size_t from = static_cast<std::size_t>(r) * oldRange + c;
            const std::size_t to = static_cast<std::size_t>(r) * newRange + c;
            resized[to] = cache.at(from);
            resizedStates[to] = cellStates.at(from);
        }
    }
    cache = std::move(resized);
    cellStates = std::move(resizedStates);
    cachedRange = newRange;
}

void ScaleSpaceModel::updateCache(const int& oldRange) const
{
    resizeCache(oldRange);
    if (cachedRange == 0 || cachedRange <= oldRange)
        return;
    CacheChange compute;
    compute.kind = CacheChange::Compute;
    compute.wholeSquare = oldRange <= 0;
    compute.space = spaceAsItIs();
    compute.weightMode = weightMode;
    compute.weightFunction = weightFunction;
    compute.attenuation = attenuation;
    noteChange(compute);
    if (compute.wholeSquare)
        return;
    // Only the cells outside the old square are new; they start at this change.
    const quint32 stamp = changesEnd() - 1;
    for (int r = 0; r < cachedRange; ++r) {
        for (int c = r < oldRange ? oldRange : 0; c < cachedRange; ++c) {
            CellState& state = cellStates[cellPosition(r, c)];
            state.stamp = stamp;
            state.added = true;
        }
    }
}

void ScaleSpaceModel::updateCache(const int& row, const int& column) const
{
    if (!inCachedSquare(row, column))
        return;
    const long double size = computedSize(row, column);
    const long double weight = calculateIntervalWeight(size);
    const std::size_t position = cellPosition(row, column);
    // Followed first if a snapshot still takes weights on the way, so it gets this cell's;
    // otherwise what is pending is overwritten anyway.
    if (takesSnapshot(cellStates[position].stamp, changesEnd()))
        bringUpToDate(position);
    cache[position].interval = Interval(size, weight);
    CellState& state = cellStates[position];
    state.stamp = changesEnd();
    state.added = false;
    state.sizeShown = size;
    state.weightShown = weight;
    state.textsStale = true;
}

void ScaleSpaceModel::refreshSizeDisplayCache() const
{
    CacheChange show;
    show.kind = CacheChange::ShowSizes;
    noteChange(show);
}

void ScaleSpaceModel::updateDisplayCaches() const
{
    CacheChange show;
    show.kind = CacheChange::ShowValues;
    noteChange(show);
}

void ScaleSpaceModel::refreshWeightCache() const
{
    if (cachedRange == 0)
        return; // no cell, and perhaps no space to read
    CacheChange change;
    if (weightMode == Arbitrary) {
        change.kind = CacheChange::Reattenuate;
        change.previousAttenuation = previousAttenuation;
    } else {
        change.kind = CacheChange::Reweight;
        change.space = spaceAsItIs();
        change.weightFunction = weightFunction;
    }
    change.attenuation = attenuation;
    noteChange(change);
}

void ScaleSpaceModel::divideWeights(const long double& divisor, const int& keptRow, const int& keptColumn) const
{
    CacheChange change;
    change.kind = CacheChange::Divide;
    change.divisor = divisor;
    change.keptRow = keptRow;
    change.keptColumn = keptColumn;
    noteChange(change);
}

void ScaleSpaceModel::updateCacheWeight(long double weight, const int& row, const int& column) const
{
    if (!inCachedSquare(row, column))
        return;
    const std::size_t position = cellPosition(row, column);
    bringUpToDate(position);
    cache[position].interval.setWeight(weight);
    cellStates[position].weightShown = weight;
    cellStates[position].textsStale = true;
}

void ScaleSpaceModel::updateCacheWeight(const int& row, const int& column) const
{
    if (!inCachedSquare(row, column))
        return;
    const long double weight = weightMode == Arbitrary
                                   ? reattenuated(cachedInterval(row, column).weight)
                                   : calculateIntervalWeight(computedSize(row, column));
    updateCacheWeight(weight, row, column);
}

// ---- Noted changes ----

quint32 ScaleSpaceModel::changesEnd() const
{
    return firstChange + static_cast<quint32>(changes.size());
}

void ScaleSpaceModel::noteChange(CacheChange change) const
{
    if (nextSnapshot) {
        change.snapshot = nextSnapshot;
        nextSnapshot->stamp = changesEnd();
        nextSnapshot->taken = true;
        nextSnapshot.reset();
    }
    const bool setsEveryWeight = change.kind == CacheChange::Reweight
                                 || (change.kind == CacheChange::Compute && change.wholeSquare);
    // Every cell starts again here: what came before can no longer matter, unless a
    // snapshot still needs the weights the cells had before some change.
    if (change.kind == CacheChange::Compute && change.wholeSquare && change.snapshot.expired()
        && !takesSnapshot(firstChange, changesEnd())) {
        firstChange = changesEnd();
        changes.clear();
    }
    if (setsEveryWeight)
        lastWeightReset = changesEnd();
    changes.push_back(std::move(change));
}

void ScaleSpaceModel::bringUpToDate(const std::size_t& position) const
{
    CellState& state = cellStates.at(position);
    const quint32 end = changesEnd();
    if (state.stamp == end)
        return;
    CellCache& target = cache[position];
    const int row = static_cast<int>(position / static_cast<std::size_t>(cachedRange));
    const int column = static_cast<int>(position % static_cast<std::size_t>(cachedRange));
    // A cell older than the first noted change is computed anew by it.
    const quint32 from = std::max(state.stamp, firstChange);
    // Weights set before the last change that sets every weight are overwritten by it,
    // unless a snapshot needs them on the way (that change's own snapshot included).
    quint32 weightsFrom = std::max(from, lastWeightReset);
    if (weightsFrom > from && takesSnapshot(from, weightsFrom + 1))
        weightsFrom = from;
    const quint64 key = cellKey(row, column);
    for (quint32 stamp = from; stamp < end; ++stamp) {
        const CacheChange& change = changes[stamp - firstChange];
        const bool weighs = stamp >= weightsFrom;
        if (state.born < stamp && !change.snapshot.expired()) {
            if (const std::shared_ptr<WeightSnapshot> snapshot = change.snapshot.lock())
                snapshot->cells.try_emplace(key, WeightSnapshot::Weight{target.interval.weight, state.weightShown});
        }
        switch (change.kind) {
        case CacheChange::Compute:
            if (change.wholeSquare || (state.added && stamp == state.stamp)) {
                const long double size = change.space->getIntervalSize(column, row);
                const long double weight = change.weightMode == Arbitrary
                                               ? 1
                                               : attenuatedWeight(change.weightFunction, size, change.attenuation);
                target.interval = Interval(size, weight);
                state.sizeShown = size;
                state.weightShown = weight;
            }
            break;
        case CacheChange::Reweight:
            if (weighs) {
                const long double weight = attenuatedWeight(
                    change.weightFunction, change.space->getIntervalSize(column, row), change.attenuation);
                target.interval.setWeight(weight);
                state.weightShown = weight;
            }
            break;
        case CacheChange::Reattenuate:
            if (weighs) {
                const long double weight =
                    std::pow(std::pow(target.interval.weight, 1 / attenuationExponent(change.previousAttenuation)),
                             attenuationExponent(change.attenuation));
                target.interval.setWeight(weight);
                state.weightShown = weight;
            }
            break;
        case CacheChange::Divide:
            if (weighs && row != column
                && !((row == change.keptRow && column == change.keptColumn)
                     || (row == change.keptColumn && column == change.keptRow))) {
                const long double weight = target.interval.weight / change.divisor;
                target.interval.setWeight(weight);
                state.weightShown = weight;
            }
            break;
        case CacheChange::ShowSizes:
            state.sizeShown = target.interval.size;
            break;
        case CacheChange::ShowValues:
            state.sizeShown = target.interval.size;
            if (weighs)
                state.weightShown = target.interval.weight;
            break;
        case CacheChange::Restore:
            // A cell that left the square and came back had no weight to put back.
            if (weighs && state.born < change.restored->stamp) {
                const auto saved = change.restored->cells.find(key);
                if (saved != change.restored->cells.end()) {
                    target.interval.setWeight(saved->second.weight);
                    state.weightShown = saved->second.shown;
                }
            }
            break;
        }
    }
    state.stamp = end;
    state.added = false;
    state.textsStale = true;
}

bool ScaleSpaceModel::takesSnapshot(const quint32& from, const quint32& to) const
{
    for (quint32 stamp = std::max(from, firstChange); stamp < to && stamp < changesEnd(); ++stamp) {
        if (!changes[stamp - firstChange].snapshot.expired())
            return true;
    }
    return false;
}

std::shared_ptr<const ScaleSpace> ScaleSpaceModel::spaceAsItIs() const
{
    const std::vector<std::vector<long double>> pattern = scaleSpace->getSizePattern();
    if (!spaceCopy || !samePattern(spaceCopy->getSizePattern(), pattern))
        spaceCopy = std::make_shared<ScaleSpace>(QString(), pattern);
    return spaceCopy;
}

void ScaleSpaceModel::storePairSize(const int& high, const int& low, const long double& size) const
{
    scaleSpace->setIntervalSize(high, low, size);
    // The copy may follow the edit in place, sparing the next change a new copy: the
    // cells that read this pair are computed afresh by the edit, and no other cell reads it.
    if (spaceCopy)
        spaceCopy->setIntervalSize(high, low, size);
}

// ---- Helpers ----

bool ScaleSpaceModel::hasNotes() const
{
    return scaleSpace && scaleSpace->noteCount() > 0;
}

bool ScaleSpaceModel::inCachedSquare(const int& row, const int& column) const
{
    return row >= 0 && column >= 0 && row < cachedRange && column < cachedRange;
}

std::size_t ScaleSpaceModel::cellPosition(const int& row, const int& column) const
{
    // A cell outside the square is sent past the end, so the checked access reports it.
    return inCachedSquare(row, column) ? static_cast<std::size_t>(row) * cachedRange + column : cache.size();
}

ScaleSpaceModel::CellCache& ScaleSpaceModel::cell(const int& row, const int& column) const
{
    const std::size_t position = cellPosition(row, column);
    bringUpToDate(position);
    CellCache& target = cache[position];
    CellState& state = cellStates[position];
    if (state.textsStale) {
        target.sizeString = sizeText(state.sizeShown);
        target.weightString = weightText(state.weightShown);
        state.textsStale = false;
    }
    return target;
}

const Interval& ScaleSpaceModel::cachedInterval(const int& row, const int& column) const
{
    const std::size_t position = cellPosition(row, column);
    bringUpToDate(position);
    return cache[position].interval;
}

long double ScaleSpaceModel::computedSize(const int& row, const int& column) const
{
    return hasNotes() ? scaleSpace->getIntervalSize(column, row) : 1;
}

long double ScaleSpaceModel::displayValue(const long double& size) const
{
    switch (displayMode) {
    case Decimal:
        return size;
    case Cents:
        return 1200 * std::log2(size);
    }
    return 1;
}

long double ScaleSpaceModel::reattenuated(const long double& weight) const
{
    return std::pow(std::pow(weight, 1 / attenuationExponent(previousAttenuation)),
                    attenuationExponent(attenuation));
}
