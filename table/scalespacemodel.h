#ifndef SCALESPACEMODEL_H
#define SCALESPACEMODEL_H

#include "interval.h"
#include "numberformat.h"
#include "weights.h"

#include <QAbstractTableModel>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QUndoStack;
class ScaleSpace;

/// The interval table over one ScaleSpace: the cell of row r and column c is the
/// interval from note r up to note c, shown as a size (ratio or cents) or as a weight.
///
/// Every cell of the shown square is cached with its interval and both of its texts,
/// so data() is a lookup; each setter rebuilds only the part of the cache that
/// depends on it. A change that covers the whole square is noted once and carried
/// into each cell when the cell is next read, so a table of a million cells follows
/// it at the cost of the cells shown. Cells outside the square are computed on demand.
///
/// The model does not follow the scale space's signals: its owner calls reset()
/// after changing the space. While the space has no notes the table is empty.
class ScaleSpaceModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Plain enums: the window's button-group ids convert to them with a cast, and both
    // ScaleSpaceModel::Cents and ScaleSpaceModel::DisplayMode::Cents name the value.
    enum DisplayMode { Decimal = 0, Cents = 1 };
    Q_ENUM(DisplayMode)
    enum IntervalMode { Size = 0, Weight = 1 };
    Q_ENUM(IntervalMode)
    enum WeightMode { Function = 0, Arbitrary = 1 };
    Q_ENUM(WeightMode)

    /// One cached cell: the interval (size as a ratio) and its two display texts.
    struct CellCache
    {
        Interval interval;
        QString sizeString;
        QString weightString;
    };

    /// A cell's weight as an edit found it, with the value its text shows (a typed
    /// weight below 0 shows 0, while the cell holds the smallest positive weight).
    struct SavedWeight
    {
        int row;
        int column;
        long double weight;
        long double shown;
    };

    /// The weights of the whole table as they were just before one change, taken from
    /// each cell only when the cell follows that change, so undoing a change of every
    /// weight costs what the cells read in between cost.
    struct WeightSnapshot;

    /// One accepted edit of a size or a weight with what it replaced: enough to apply it
    /// again and to put every value back exactly as it was.
    struct EditRecord
    {
        int row = 0;
        int column = 0;
        IntervalMode mode = Size;
        long double value = 1;
        /// Size edits: the stored entry that changed (the repetition interval is (n, 0)).
        int hi = 0;
        int lo = 0;
        long double oldSize = 1;
        WeightMode oldWeightMode = Function;
        /// Typed weights the edit overwrote in single cells; computed weights are recomputed instead.
        std::vector<SavedWeight> oldWeights;
        /// Typed weights before an edit that changed every weight.
        std::shared_ptr<const WeightSnapshot> weightsBefore;
    };

    /// The weighting in force before a change of the weight function, the weight mode or
    /// the attenuation: enough to put it and every weight back exactly.
    struct WeightingRecord
    {
        SizeToWeightFunction function;
        WeightMode mode = Function;
        int attenuation = 50;
        int previousAttenuation = 50;
        /// The typed weights, when there were any.
        std::shared_ptr<const WeightSnapshot> weightsBefore;
    };

    explicit ScaleSpaceModel(QObject* parent = nullptr);
    /// Shows the note count plus one notes, so the repetition of note 0 closes the table.
    explicit ScaleSpaceModel(ScaleSpace* scaleSpace, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    /// The cached text for Qt::DisplayRole; nothing for other roles, so an editor starts empty.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// Reads the typed text as a size or a weight and applies it; false when refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setRange(int range);
    void setPrecision(const int& precision);
    /// How cell texts are written; Scientific at first. Re-formats the texts only.
    void setNumberStyle(const NumberStyle& style);
    NumberStyle getNumberStyle() const;
    void setDisplayMode(DisplayMode mode);
    void setIntervalMode(IntervalMode mode);
    void setAttenuation(int attenuation);
    /// Always re-weights, and leaves Arbitrary mode without emitting anything.
    void setWeightFunction(const std::function<long double(long double)>& function);
    /// Does not reset or recompute; emits weightModeArbitrary() on a change to Arbitrary.
    void setWeightMode(WeightMode mode);
    /// Recomputes every cell from the scale space; call after changing the space.
    void reset();
    void setScaleSpace(ScaleSpace* scaleSpace);
    /// Accepted edits go through this stack as undoable commands; none applies them directly.
    void setUndoStack(QUndoStack* stack);

    /// Applies an edit setData accepted and returns what it replaced.
    EditRecord applyEdit(const int& row, const int& column, const IntervalMode& mode, const long double& value);
    /// Puts back what applyEdit replaced, announcing the same cells.
    void revertEdit(const EditRecord& record);
    /// The typed weights of the whole table, to put back after a reset.
    std::vector<SavedWeight> typedWeights() const;
    /// Puts back weights taken by typedWeights(); cells outside the table are skipped.
    void restoreTypedWeights(const WeightMode& mode, const std::vector<SavedWeight>& weights);
    /// The weights the table shows between the given notes, in the layout of a size pattern
    /// (entry c of row r: between the r-th and the (r + c + 1)-th lowest note); empty unless
    /// the weights are typed (Arbitrary mode). This is what a scale-space file keeps.
    std::vector<std::vector<long double>> typedWeightPattern(std::vector<int> notes) const;
    /// Shows weights kept by typedWeightPattern for the notes 0, 1, ... as typed weights
    /// (Arbitrary mode, announced by weightModeArbitrary); cells outside the table are skipped.
    void setTypedWeightPattern(const std::vector<std::vector<long double>>& weights);
    /// Makes a change of the weighting (change calls the setters) and returns what it replaced.
    WeightingRecord changeWeighting(const std::function<void()>& change);
    /// Puts back the weighting and the weights changeWeighting replaced; resets the model.
    void restoreWeighting(const WeightingRecord& record);

    /// The number of notes asked for; the table is empty regardless while the space has no notes.
    int getRange() const;
    int getPrecision() const;
    DisplayMode getDisplayMode() const;
    IntervalMode getIntervalMode() const;
    WeightMode getWeightMode() const;

    /// The cached cell; a cell outside the shown square fails with std::out_of_range.
    const CellCache& cellCache(const int& row, const int& column) const;
    Interval interval(const int& row, const int& column) const;
    /// The size in the shown unit: a ratio, or cents.
    long double sizeValue(const int& row, const int& column) const;
    long double weightValue(const int& row, const int& column) const;
    /// The full-precision value of what the cell shows (size or weight).
    long double currentValue(const int& row, const int& column) const;
    /// The cell's text computed from the scale space, ignoring the cache.
    QString calculateValue(const int& row, const int& column) const;
    /// The cell's text: cached inside the shown square, computed outside it.
    QString makeValue(int row, int column) const;
    /// The weight function raised to the attenuation exponent; 1 in Arbitrary mode.
    long double calculateIntervalWeight(const long double& size) const;

    QString sizeText(const long double& size) const;
    QString weightText(const long double& weight) const;
    /// The text of the neutral value: "1" for ratios and weights, "0" for cents.
    QString defaultText() const;
    /// Reads typed text (a decimal number, a fraction or a mixed number; cents in a
    /// cents table) as a value in model units. Refused text gives 1 with ok false.
    long double makeDataValue(const QModelIndex& index, const QVariant& value, const int& role, bool& ok) const;
    /// A value in the shown unit as a ratio.
    long double forceEditValueRatio(const long double& value) const;

signals:
    void weightModeArbitrary();
    /// An undo put the weights back under the weight function.
    void weightModeFunction();
    /// A typed value was not taken; reason says why ("a size must be a positive number").
    void editRefused(const QString& text, const QString& reason);

private:
    /// Why a size cannot be written into a cell; empty when it can.
    QString sizeRefusal(const int& row, const int& column, const long double& size) const;
    /// The value the stored entry takes when the cell is given size.
    long double storedSizeFor(const int& row, const int& column, const long double& size) const;
    /// The stored entry a size edit of the cell changes, as (hi, lo).
    std::pair<int, int> storedEntry(const int& row, const int& column) const;
    /// The cells an edit recomputes or overwrites one by one (none for a change of the
    /// repetition); a weight of 1 or more also rescales every other cell.
    std::vector<std::pair<int, int>> touchedCells(const int& row, const int& column, const IntervalMode& mode,
                                                  const long double& value) const;
    void setSizeData(const QModelIndex& index, const long double& size);
    void setWeightData(const QModelIndex& index, const long double& weight);

    /// oldRange is the side the cache is laid out with before the call.
    void resizeCache(const int& oldRange) const;
    void updateCache(const int& oldRange) const;
    void updateCache(const int& row, const int& column) const;
    void refreshSizeDisplayCache() const;
    void updateDisplayCaches() const;
    void refreshWeightCache() const;
    /// Divides every weight off the diagonal by divisor, except the pair of keptRow and keptColumn.
    void divideWeights(const long double& divisor, const int& keptRow, const int& keptColumn) const;
    void updateCacheWeight(long double weight, const int& row, const int& column) const;
    void updateCacheWeight(const int& row, const int& column) const;

    /// A change of many cells, noted in order and applied to each cell when it is read;
    /// it holds what the change read when it was made (the space, the weight settings).
    struct CacheChange
    {
        enum Kind {
            Compute,     // size and weight afresh (every cell, or only the cells it added)
            Reweight,    // every weight from the weight function
            Reattenuate, // every typed weight moved to another attenuation
            Divide,      // every weight off the diagonal but one pair's, divided
            ShowSizes,   // the size texts show the stored sizes
            ShowValues,  // both texts show the stored values
            Restore      // every weight taken by a snapshot put back
        };
        Kind kind = Compute;
        bool wholeSquare = false;
        std::shared_ptr<const ScaleSpace> space;
        WeightMode weightMode = Function;
        SizeToWeightFunction weightFunction;
        int attenuation = 50;
        int previousAttenuation = 50;
        long double divisor = 1;
        int keptRow = -1;
        int keptColumn = -1;
        /// Takes each cell's weight just before this change while an undo step may need it.
        std::weak_ptr<WeightSnapshot> snapshot;
        /// Restore: the weights to put back.
        std::shared_ptr<const WeightSnapshot> restored;
    };
    /// How far a cell has followed the noted changes, and the values its texts show
    /// (a computed value unclamped, or after a re-format the stored one).
    struct CellState
    {
        quint32 stamp = 0;     // the first noted change not yet applied
        quint32 born = 0;      // the change the cell entered the square with
        bool added = false;    // the change at stamp added this cell
        bool textsStale = false;
        long double sizeShown = 1;
        long double weightShown = 1;
    };

    bool hasNotes() const;
    bool inCachedSquare(const int& row, const int& column) const;
    /// The cell brought up to date with its texts; checked access.
    CellCache& cell(const int& row, const int& column) const;
    /// The cell's interval brought up to date, its texts left for later; checked access.
    const Interval& cachedInterval(const int& row, const int& column) const;
    /// Applies the changes noted since the cell was last brought up to date.
    void bringUpToDate(const std::size_t& position) const;
    /// Whether a change in [from, to) still takes a snapshot.
    bool takesSnapshot(const quint32& from, const quint32& to) const;
    /// The cell's weight brought up to date, as an undo step keeps it.
    SavedWeight savedWeight(const int& row, const int& column) const;
    /// Puts a saved weight back into its cell, if the cell is in the square.
    void putBack(const SavedWeight& saved) const;
    std::size_t cellPosition(const int& row, const int& column) const;
    quint32 changesEnd() const;
    /// Notes a change; one that computes the whole square drops every earlier one.
    void noteChange(CacheChange change) const;
    /// A copy of the space as it is now, shared while the space stays the same.
    std::shared_ptr<const ScaleSpace> spaceAsItIs() const;
    /// Stores a pair size in the space and in its latest copy.
    void storePairSize(const int& high, const int& low, const long double& size) const;
    /// The size of the cell from the scale space; 1 while there is no note to compute from.
    long double computedSize(const int& row, const int& column) const;
    long double displayValue(const long double& size) const;
    /// A typed weight moved from the previous attenuation to the current one.
    long double reattenuated(const long double& weight) const;
    void emitCellChanged(const int& row, const int& column);

    int range = 0;
    int precision = 4;
    NumberStyle numberStyle = NumberStyle::Scientific;
    int attenuation = 50;
    int previousAttenuation = 50;
    ScaleSpace* scaleSpace = nullptr;
    DisplayMode displayMode = Decimal;
    IntervalMode intervalMode = Size;
    WeightMode weightMode = Function;
    SizeToWeightFunction weightFunction = uniformWeight;
    QUndoStack* undoStack = nullptr;
    mutable std::vector<CellCache> cache;
    mutable std::vector<CellState> cellStates;
    mutable std::vector<CacheChange> changes;
    /// The stamp of the first noted change, and of the last one that set every weight afresh.
    mutable quint32 firstChange = 0;
    mutable quint32 lastWeightReset = 0;
    mutable std::shared_ptr<ScaleSpace> spaceCopy;
    /// Given to the next noted change, to take the weights before it.
    mutable std::shared_ptr<WeightSnapshot> nextSnapshot;
    /// Side of the cached square: range while the space has notes, else 0.
    mutable int cachedRange = 0;
};

#endif // SCALESPACEMODEL_H
