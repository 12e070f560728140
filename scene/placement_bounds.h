#pragma once

// Lower bounds on what the objects not yet placed still cost, each a
// relaxation of "the fewest violations over every layout of the unplaced
// objects on the free cells". Every layout that the search can complete is
// such a layout, so no completion costs less than any of these bounds; the
// exact search cuts a node when its cost so far plus a bound exceeds the
// allowance, and the anytime search when it cannot beat its best layout.
//
// placement_bounds.cpp holds the forests and their tree calculation, the
// suffix and cross bounds and the look ahead; placement_narrowing.cpp the
// tight bound (narrowing the cells of each group, its failing parts and
// their recount).

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "placement_tables.h"

namespace vuro::placement {

// Objects as a rooted forest: each tree walked breadth first, with the
// relation set that links each object to its parent, and the fewest
// violations of the relation sets between the objects that the forest leaves
// out.
struct Forest {
    std::vector<int> order;     // objects, parents before children
    std::vector<int> parent;    // per entry of order: the index of its parent in order, or -1
    std::vector<int> mask;      // per entry: relations between it and its parent
    std::vector<bool> isLater;  // per entry: whether it is the later object of the two
    std::vector<int> tree;      // per entry: the index of its tree, trees numbered from 0 in order
    std::vector<int> treeLeftOut;  // per tree: the part of leftOut between its objects
    int leftOut = 0;
};

// For a relation set between a child and its parent in a forest: the most
// relations that can fail, and for each parent cell the child cells where
// fewer fail. Built on first use, per relation set and side.
class NearCells {
  public:
    struct Entry {
        int worst = 0;
        std::vector<std::vector<std::pair<std::uint8_t, std::uint8_t>>> around;  // cell, failures
        std::vector<CellSet> holding;  // per parent cell: the other child cells where none fail
        std::vector<CellSet> heldBy;   // per child cell: the other parent cells where none fail
        std::vector<CellSet>
            fewest;  // per parent cell: the other child cells where the fewest fail
    };
    const Entry& get(int mask, bool childIsLater);

  private:
    std::array<Entry, 2 * maskCount> entries_;
};

// The one tree calculation. values[i] holds, per cell, what entry i of the
// forest costs on that cell on its own (unreachable where it cannot stand).
// mergeChild adds to the values of the parent of entry i, for each parent
// cell p, the cheapest that entry i's subtree pays with entry i on another
// cell than p. Every layout puts a child and its parent on distinct cells
// and pays their relations once, so after merging every child of a tree, its
// root's smallest value is at most what any layout pays for that tree.
void mergeChild(const Forest& forest, int i, std::vector<CellValues>& values, NearCells& near);

// Merges the tree of forest.order[first, end), its root at first, and
// returns the root's smallest value.
int treeMinimum(const Forest& forest, int first, int end, std::vector<CellValues>& values,
                NearCells& near);

// The forest that the bounds use over the objects from `level` on, walked
// from different objects per kind (so kinds leave out different relations)
// and hung from the objects in ascending order, so that the level's own
// object is the first root.
inline constexpr int forestKinds = 4;

// Where a bound is worth its work. Narrowing, the part of the tight bound
// beyond the sums that the forests count as well, costs more steps than all
// other bounds of a node together. On many scenes it cuts a node in two or
// three; on others (long chains, where the forests already see what it
// sees) hardly one in a thousand. The forests of the kinds after the first
// cost as much as the first each, and on many scenes they seldom cut what
// the ones before them did not. A search keeps a tally of how often such a
// bound cut (a node, or for the forests also a candidate) by class: for
// narrowing the margin (how far the cost a path may still add lies above
// the cheaper bounds: 0, 1, 2, 3 or more), for the forests the kind, and
// for the forests after a look ahead the number of candidates. It runs
// the bound where it has cut at least once in fifty runs, during a class's
// first 64 runs, and on every 64th node besides, so that a class where the
// bound starts to cut later is noticed. Leaving a bound out only cuts fewer
// nodes: the exact search accepts the same path, and the fallback sees more
// nodes in the same steps.
class CutTally {
  public:
    static constexpr int classes = 4;

    // Whether to run the bound at a node of this class (clamped to the
    // classes); counts the node.
    bool worthRunning(int of) {
        Class& c = classes_[std::clamp(of, 0, classes - 1)];
        ++c.nodes;
        const bool run =
            c.runs < firstRuns || c.cuts * cutsOneIn >= c.runs || c.nodes % sampleEvery == 0;
        if (run) ++c.runs;
        return run;
    }
    // The bound, run at a node of this class, cut.
    void cut(int of) { ++classes_[std::clamp(of, 0, classes - 1)].cuts; }

  private:
    static constexpr std::int64_t firstRuns = 64;
    static constexpr std::int64_t cutsOneIn = 50;
    static constexpr std::int64_t sampleEvery = 64;
    struct Class {
        std::int64_t nodes = 0;
        std::int64_t runs = 0;
        std::int64_t cuts = 0;
    };
    std::array<Class, classes> classes_{};
};

// The bounds of one scene, with what they keep between calls.
class Bounds {
  public:
    explicit Bounds(const Problem& problem);

    // A lower bound on the relations among the objects from `level` on,
    // whatever the placed objects do: the sum of the minima of their
    // connected groups on an empty grid.
    int suffixBound(int level, WorkBudget& budget);

    // A lower bound on the violations between the objects from `level` on
    // and the placed ones.
    int crossBound(const PartialLayout& layout, int level, WorkBudget& budget);

    // Lower bounds per group of the unplaced objects (the objects that the
    // relations between unplaced objects connect, numbered as the trees of
    // the level's forests): the sum of each object's smallest count on the
    // free cells and of the fewest violations of each relation set between
    // two of them, plus one for each part of the group that shares no term
    // with the others and that no completion meets exactly.
    // `levelCells`: where `level`'s object may stand without the group
    // paying more than that. Groups share no relation, so their bounds add
    // up.
    struct Tight {
        std::vector<int> bound;  // per group
        CellSet levelCells;
        // 1 when the groups met as a whole cannot all be met at once: one of
        // them pays one more.
        int shared = 0;
        // Cells of `level`'s object on which the groups met as a whole
        // cannot all be met at once.
        CellSet blocked;
        // Groups whose failing parts are all balls, whose recount
        // (missedBesides) may add one to the total.
        int recountable = 0;
        int total() const;  // the bounds of the groups, plus `shared`
    };
    // The search stops adding to the bounds once their total reaches `enough`.
    Tight tightBound(const PartialLayout& layout, int level, int enough, WorkBudget& budget);
    // The total of `tight`, the last tight bound taken at `level` (on this
    // layout), one more where a group of failing balls misses two terms of
    // one of them in every completion that pays every group its bound.
    int missedBesides(const PartialLayout& layout, int level, const Tight& tight,
                      WorkBudget& budget);
    // The tight bound without the narrowing, for a node where it is not worth
    // its work: zero for every group (the forests count the smallest counts
    // and the fewest violations themselves) and every cell left to `level`'s
    // object. The next level then has nothing to start its narrowing from.
    Tight untightened(int level);
    // The tight bound where `margins` (a tally by margin, see CutTally)
    // finds narrowing worth its work, else the untightened one. The margin
    // is how far `enough` - 1 lies above `cheaper`, a bound the node already
    // has; narrowing cuts the node where its total reaches `enough`.
    Tight tightBoundWhereWorth(const PartialLayout& layout, int level, int enough, int cheaper,
                               CutTally& margins, WorkBudget& budget);

    // A lower bound on all violations still to come: per group, the larger
    // of its tight bound and its tree in the forest of `kind`, whose values
    // are the objects' counts on the free cells. childFloors gets, per cell
    // p, what a layout with `level`'s object on p pays at least.
    int forestBound(const PartialLayout& layout, int level, int kind, const Tight& tight,
                    CellValues& childFloors, std::vector<CellValues>& scratch, WorkBudget& budget);

    // forestBound over the kinds of forest: returns the largest total,
    // stopping at the first above `limit`; childFloors gets the largest
    // bound per cell. Every forest hangs from `level`'s object, so its tree
    // through the object, valued at each cell, bounds every child at once.
    // A kind whose forest has the relations of an earlier kind's is left
    // out: it gives the same values. So is a kind after the first that
    // `kinds` (a tally by kind, see CutTally) does not find worth its work;
    // a kind cuts where its total or a free cell's bound is above `limit`
    // and the kinds before it were not.
    int forestBounds(const PartialLayout& layout, int level, const Tight& tight, int limit,
                     CellValues& childFloors, std::vector<CellValues>& scratch, CutTally& kinds,
                     WorkBudget& budget);

    // The next level's first forest, prepared to bound a child of `level`
    // for each cell of `level`'s object (see lookaheadBound).
    struct Lookahead {
        const Forest* next = nullptr;
        int fixed = 0;  // the relations left out plus the minima of the trees without a partner
        // The object's partners in the trees that hold one, and their
        // ancestors, last in the forest's order first: the values of each
        // with every child merged that is neither, and its relations toward
        // the object (-1 for an ancestor that has none).
        struct OnPath {
            int index;
            int mask;
            CellValues values;
        };
        std::vector<OnPath> onPaths;
        std::vector<int> roots;  // the first entry of each tree that holds a partner
        // Where no cell is held open for a watch and the next level's object
        // heads a tree with a partner: its counts on the free cells
        // (unreachable on the others) and the rows its relations toward the
        // object add to them (none without such relations), to keep it to
        // the cells its node chooses among.
        bool nextChooses = false;
        CellValues nextCounts{};
        const Problem::FailRows* nextRows = nullptr;
    };
    Lookahead lookahead(const PartialLayout& layout, int level, std::vector<CellValues>& scratch,
                        WorkBudget& budget);
    // What a child that puts `level`'s object on `cell` pays below it at least.
    int lookaheadBound(const Lookahead& ahead, int cell, std::vector<CellValues>& scratch,
                       WorkBudget& budget);

    // With `level`'s object on `cell`: how many free cells its later
    // partners have left where their relations toward it hold. The fewest
    // any partner has counts first, then the sum; a larger value leaves more
    // room.
    int room(const PartialLayout& layout, int level, int cell);

    const Forest& forest(int level, int kind);
    // Whether the forest of `kind` at `level` has the relations of a forest
    // of an earlier kind, which gives the same values.
    bool repeatsEarlierKind(int level, int kind);

    // The last assignments that searches for the groups met as a whole
    // found: per object its cell and the search that put it there (0: none
    // yet). The objects that one search placed stand on distinct cells and
    // meet every term between them.
    struct Witness {
        std::vector<int> cell;
        std::vector<int> search;
        int searches = 0;
    };

  private:
    // What the last tight bound of a level narrowed, to start the next
    // level's from.
    struct Narrowed {
        bool valid = false;
        std::array<int, cellCount> owner{};  // the layout then
        CellSet open;                        // the cells open then
        std::vector<int> smallest;           // per object from the level on: its smallest count
        std::vector<int> group;              // per object from the level on: its group
        std::vector<int> size;               // per group: how many objects it holds
        // Per group: whether the rest left after setting aside its failing
        // balls was met (its objects' cells then keep every cell that an
        // assignment meeting it uses), and those balls, in the order found.
        std::vector<bool> restMet;
        std::vector<std::vector<std::vector<int>>> balls;
        std::vector<bool> inRest;    // per object from the level on: in its group's rest
        std::vector<CellSet> cells;  // per object from the level on: its narrowed cells
    };
    const Narrowed* narrowedParent(const PartialLayout& layout, int level) const;
    // What narrowing a group found: how many disjoint parts of it fail on
    // their own (the last may be all that was left), and whether the rest
    // that was met holds the level's object (its cells then hold the
    // object's); and what a child node needs to start from it.
    struct FailingParts {
        int count = 0;
        bool restHoldsLevelObject = false;
        // Every ball set aside, in order: all parts but a last one that was
        // all that was left.
        std::vector<std::vector<int>> balls;
        bool restMet = false;   // the rest was narrowed without a failure
        std::vector<int> rest;  // then: its objects
    };
    FailingParts failingParts(const std::vector<int>& group, const std::vector<bool>& held,
                              const std::vector<CellSet>& start, std::vector<CellSet>& cells,
                              std::vector<std::vector<int>>& setAside, int level, int limit,
                              const Narrowed* parent, WorkBudget& budget);
    bool missesOneMore(const std::vector<int>& group, const FailingParts& parts, std::size_t tried,
                       const std::vector<bool>& held, const std::vector<CellSet>& start,
                       const std::vector<CellSet>& restCells, const std::vector<CellSet>& elsewhere,
                       const PartialLayout& layout, int level, WorkBudget& budget);
    // Whether the search may leave `owner` on a cell where a term of its own
    // fails while every other term of what is left (`isMember`) holds, its
    // members then on `cells` and the other objects on `elsewhere`.
    // `cheapest`: the owner's cells of its smallest count; `free`: the cells
    // free now, the loose ones left out.
    bool mayBeStuck(int owner, const std::vector<bool>& isMember, const CellSet& cheapest,
                    const CellSet& free, const std::vector<CellSet>& cells,
                    const std::vector<CellSet>& elsewhere, int loose, int level,
                    WorkBudget& budget);
    bool inheritsCells(const Narrowed& parent, const std::vector<int>& group,
                       const std::vector<int>& smallest, int placed) const;

    // The fewest violations of each relation set of `group` (objects from
    // `level` on, one connected group), one more when they cannot all be
    // met at once on the empty grid.
    int emptyGridTerms(int level, const std::vector<int>& group, WorkBudget& budget);
    // Per unplaced object: whether every completion puts it on one of the
    // free cells of its smallest count.
    std::vector<bool> boundToSmallestCount(const PartialLayout& layout, int level) const;
    // `metRests`: per group with failing parts whose rest was met, the
    // members of that rest; `oneMoreCuts`: whether one more for the total
    // cuts the node.
    void shareCells(const std::vector<std::vector<int>>& members, const std::vector<bool>& wholeMet,
                    const std::vector<std::vector<int>>& metRests, bool oneMoreCuts,
                    const std::vector<CellSet>& cells, int level, Tight& tight, WorkBudget& budget);
    bool fitTogether(std::vector<int> objects, const std::vector<CellSet>& cells, int level,
                     WorkBudget& budget);

    // A relation set between an unplaced object and another one, seen from
    // the first: the cells of the other where the fewest of the set fail,
    // per cell of the first.
    struct Arc {
        int other;
        const std::vector<CellSet>* fewest;
    };
    const std::vector<std::vector<Arc>>& arcs(int level);

    const Problem& problem_;
    std::vector<int> suffixBound_;
    std::map<std::vector<int>, int> groupMinima_;
    std::vector<Forest> forests_;
    std::vector<std::int8_t> repeatsEarlierKind_;      // per level and kind: -1 not known yet, 0, 1
    std::vector<std::vector<std::vector<Arc>>> arcs_;  // per level, per object from the level on
    NearCells near_;
    std::vector<Narrowed> narrowed_;  // per level
    Witness witness_;
    // Per object: how often the assignment searches failed on it (see
    // AssignmentSearch), to choose whom they fix first.
    std::vector<std::int64_t> conflicts_;
    // Per term of a group (a relation set between two objects, or an
    // object's count, by the objects' indices, the count after the last
    // object): how often the group narrowed without it (see missesOneMore).
    std::vector<std::int64_t> termsLeftOut_;
    // What searches for the groups met as a whole answered, by their
    // objects and cells: true unless no assignment exists. Takes no new
    // answers once they take about jointAnswerCapacity bytes.
    std::unordered_map<std::string, bool> jointAnswers_;
    std::size_t jointAnswerBytes_ = 0;
    static constexpr std::size_t jointAnswerCapacity = std::size_t{16} << 20;
    // What an answer takes besides its key's bytes: the string, the map's
    // node and bucket.
    static constexpr std::size_t bytesPerAnswer = 96;
};

// The fewest violations among `members` (ascending object indices, one
// connected group) over every layout on an empty grid, or a lower bound of
// it when the group is large or the exact search runs out of nodes. Adds the
// work to `budget`.
int groupMinimum(const Problem& problem, const std::vector<int>& members, NearCells& near,
                 WorkBudget& budget);

// A rooted spanning forest of `objects` (ascending), walked from a start that
// depends on `kind`, each tree hung from its smallest object.
Forest spanningForest(const Problem& problem, const std::vector<int>& objects, int kind);

}  // namespace vuro::placement
