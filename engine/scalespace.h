#ifndef SCALESPACE_H
#define SCALESPACE_H

#include <QObject>
#include <QString>

#include <vector>

/// A named pitch space: the triangular size pattern of its n notes within one
/// repetition interval, and the arithmetic that turns any two note numbers
/// (across repetitions, below note 0 too) into an interval size.
///
/// Row k of the size pattern holds the sizes from note k up to notes k+1 .. n,
/// note n being the repetition of note 0; the last entry of row 0 is the
/// repetition interval itself.
class ScaleSpace : public QObject
{
    Q_OBJECT

public:
    /// The parent is ignored: a scale space is always owned by value. The size
    /// pattern is taken by value so that a large one can be moved in.
    explicit ScaleSpace(const QString& name = QString(), std::vector<std::vector<long double>> sizePattern = {},
                        QObject* parent = nullptr);

    QString getName() const;
    void setName(const QString& newName);

    std::vector<std::vector<long double>> getSizePattern() const;
    void setSizePattern(const std::vector<std::vector<long double>>& newSizePattern);
    void setScaleSpace(const QString& newName, const std::vector<std::vector<long double>>& newSizePattern);

    /// The number of notes per repetition (rows of the size pattern).
    int noteCount() const;

    /// pitch(i) / pitch(j); 1 for an empty space.
    long double getIntervalSize(int i, int j) const;
    /// The repetition interval to the power k; 0 for an empty space.
    long double repetitionIntervalSize(const int& k) const;
    /// x mod n in 0 .. n-1; 0 for an empty space.
    int getBaseNote(const int& x) const;
    /// Stores the size from base note j up to note i (j < i <= n), unclamped; other indices are ignored.
    void setIntervalSize(const int& i, const int& j, const long double& value);

    /// Inserts a note at position note mod n (0 below note 0, n before the repetition).
    void addNote(int note, std::vector<long double> sizes);
    /// Deletes the base note of note; deleting note 0 makes old note 1 the new note 0.
    void removeNote(int note);
    /// The size pattern of the given notes, the highest acting as the repetition of the lowest.
    std::vector<std::vector<long double>> makeSubSizePattern(std::vector<int> notes) const;

signals:
    void spaceTooSmall(bool tooSmall);
    void sizeChanged(int newSize);

private:
    QString name;
    std::vector<std::vector<long double>> sizePattern;
};

#endif // SCALESPACE_H
