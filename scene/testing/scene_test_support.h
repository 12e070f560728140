// What the scene tests, the scene benches and the scene fuzz targets share:
// naming the relations, building scenes from sentences, capturing a console
// stream, and counting the nodes of the literal placement search.
#pragma once

#include <deque>
#include <iosfwd>
#include <sstream>
#include <string>
#include <vector>

#include "relations.h"

namespace vuro {

// The entries of `relations` by the words that name them ("xber" as the
// table spells it).
enum RelationIndex { links, rechts, neben, vor, hinter, xber, unter };

// One sentence of a scene: instance `carrier` lies `relation` of instance
// `reference`, both given by their index in the scene list.
struct Triple {
    int carrier;
    int relation;
    int reference;

    auto operator<=>(const Triple&) const = default;
};

// The inverse of a relation, as an index.
int inverseOf(int relation);

// A scene of `size` instances "o#0", "o#1", ... (or named by `names`) with
// 1 x 1 white pictures and the scene list pointing to them in that order.
// The scene owns the instances and stays where it is made, since the
// relations point into it.
class TestScene {
  public:
    explicit TestScene(int size);
    explicit TestScene(const std::vector<std::string>& names);
    // Records every sentence as the interpreter does, then normalises.
    TestScene(int size, const std::vector<Triple>& sentences);
    TestScene(const std::vector<std::string>& names, const std::vector<Triple>& sentences);
    TestScene(const TestScene&) = delete;
    TestScene& operator=(const TestScene&) = delete;

    // Lists the reference under the carrier's relation unless it is there
    // already, as the interpreter records a sentence.
    void record(Triple sentence);
    // Appends the reference even when it is listed already, as
    // normalisation may leave a list.
    void append(Triple entry);
    // Normalises every instance in scene order, as the program does before
    // the search.
    void normalise();

    Object& operator[](int index) { return instances_[static_cast<std::size_t>(index)]; }
    const std::vector<Object*>& list() const { return list_; }
    int size() const { return static_cast<int>(list_.size()); }

  private:
    std::deque<Object> instances_;  // a deque keeps their addresses
    std::vector<Object*> list_;
};

// Sends everything written to `stream` (std::cout, std::cerr) into a string
// while it lives.
class CapturedStream {
  public:
    explicit CapturedStream(std::ostream& stream);
    ~CapturedStream();
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    std::string text() const { return text_.str(); }

  private:
    std::ostream& stream_;
    std::ostringstream text_;
    std::streambuf* saved_;
};

// The nodes that the passes of the literal search (`runPasses`) visit for the
// normalised `scene`, summed over all passes, or -1 once more than `cap`.
// A node is one step of the walk that is still within the pass's allowance:
// every partial layout it extends, and the complete layout that ends the
// last pass, which counts too (the count is taken before the walk checks
// whether every object is placed). Walks the same cells in the same order
// as the literal search, with the counts taken from flat tables, so that it
// is cheap enough to run before every comparison and keep out scenes that
// would keep the literal search busy for minutes.
long literalNodes(const std::vector<Object*>& scene, long cap);

}  // namespace vuro
