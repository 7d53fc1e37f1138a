// The share of a note done, told from the position of a depth-first search.

#include "pathposition.h"

#include <QTest>

#include <algorithm>
#include <functional>
#include <random>

class TestPathPosition final : public QObject
{
    Q_OBJECT

private slots:
    void sharesFollowTheWeightsPassedDown()
    {
        PathPosition position;
        QCOMPARE(position.fraction(), 0.0);
        // The root passes 0.4 down, 0.1 of it to a note already known.
        const std::size_t root = position.enter(0.4, 0.1);
        QCOMPARE(position.fraction(), 0.25);
        position.begin(root, 0.2);
        // Half of the current note's weight goes on to a note now done.
        const std::size_t below = position.enter(0.2, 0);
        position.begin(below, 0.1);
        QCOMPARE(position.fraction(), 0.25);
        position.end(below, 0.1);
        QCOMPARE(position.fraction(), 0.25 + 0.5 * 0.5);
        position.leave();
        position.end(root, 0.2);
        QCOMPARE(position.fraction(), 0.75);
        position.begin(root, 0.1);
        position.end(root, 0.1);
        QCOMPARE(position.fraction(), 1.0);
        position.clear();
        QCOMPARE(position.fraction(), 0.0);
    }

    void neverFallsDuringASearch()
    {
        // A random tree searched depth first: told after every step, the share
        // only rises (but for rounding), and it is all done when the root's last note is.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> unit(0.01, 1);
        PathPosition position;
        double last = 0;
        double largestFall = 0;
        const std::function<void(int, double)> search = [&](const int& depth, const double& weight) {
            if (depth == 5)
                return;
            const int followed = static_cast<int>(random() % 4);
            if (followed == 0)
                return;
            std::vector<double> weights(followed);
            double sum = 0;
            for (double& w : weights)
                sum += w = weight * unit(random) / followed;
            const std::size_t level = position.enter(sum, 0);
            for (const double& w : weights) {
                position.begin(level, w);
                search(depth + 1, w);
                position.end(level, w);
                largestFall = std::max(largestFall, last - position.fraction());
                last = position.fraction();
            }
            if (depth == 0)
                QCOMPARE(position.fraction(), 1.0);
            position.leave();
        };
        search(0, 1);
        QVERIFY2(largestFall < 1e-14, qPrintable(QString::number(largestFall)));
        QCOMPARE(last, 1.0);
    }
};

QTEST_APPLESS_MAIN(TestPathPosition)
#include "tst_pathposition.moc"
