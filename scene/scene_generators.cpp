#include "scene_generators.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace vuro {

namespace {

// Random numbers by plain modulo arithmetic: the standard distributions
// differ between standard libraries, the engine does not.
class Dice {
  public:
    explicit Dice(unsigned seed) : engine_(seed) {}
    int below(int n) { return static_cast<int>(engine_() % static_cast<unsigned>(n)); }
    template <class T>
    void shuffle(std::vector<T>& items) {
        for (int i = static_cast<int>(items.size()) - 1; i > 0; --i)
            std::swap(items[i], items[below(i + 1)]);
    }

  private:
    std::mt19937 engine_;
};

// Instance names that the shipped picture library knows, so a written scene
// runs through vuro as it is.
std::string instanceName(int index) {
    static const std::array<const char*, 12> pictures = {"auto",  "baum", "blume", "frau",
                                                         "haus",  "hund", "katze", "mann",
                                                         "sonne", "turm", "vogel", "wolke"};
    return std::string(pictures[index % pictures.size()]) + "#" +
           std::to_string(index / pictures.size() + 1);
}

// Turns sentences over arbitrary instance numbers into a scene whose
// instances are numbered in the order the sentences first name them.
// `cells`, when given, is the picture by those numbers.
GeneratedScene numberedByFirstMention(const std::vector<Triple>& sentences, int instances,
                                      const std::vector<Pos>& cells = {}) {
    GeneratedScene scene;
    std::vector<int> index(instances, -1);
    auto named = [&](int instance) {
        if (index[instance] < 0) {
            index[instance] = scene.objectCount();
            scene.names.push_back(instanceName(index[instance]));
            if (!cells.empty()) scene.hidden.push_back(cells[instance]);
        }
        return index[instance];
    };
    for (const Triple& sentence : sentences) {
        const int carrier = named(sentence.carrier);
        scene.sentences.push_back({carrier, sentence.relation, named(sentence.reference)});
    }
    return scene;
}

bool onGrid(Pos p) {
    return p.x >= 0 && p.x < gridWidth && p.y >= 0 && p.y < gridHeight && p.z >= 0 &&
           p.z < gridDepth;
}

int cellIndex(Pos p) {
    return (p.x * gridHeight + p.y) * gridDepth + p.z;
}

Pos cellAt(int index) {
    return {index / (gridHeight * gridDepth), index / gridDepth % gridHeight, index % gridDepth};
}

bool near(Pos a, Pos b) {
    return std::max({std::abs(a.x - b.x), std::abs(a.y - b.y), std::abs(a.z - b.z)}) <= 2;
}

// The relations that hold for an object at `a` toward one at `b`.
std::vector<int> holding(Pos a, Pos b) {
    std::vector<int> result;
    for (int relation = 0; relation < relationCount; ++relation)
        if (isGood(relations[relation], a, b)) result.push_back(relation);
    return result;
}

// Where a user puts the next object beside one already described: one or
// (less often) two cells along an axis, or diagonally beside it in its row.
const std::vector<Pos>& besideSteps() {
    static const std::vector<Pos> steps = [] {
        std::vector<Pos> result;
        for (int distance : {1, 1, 2})
            for (int sign : {-1, 1}) {
                result.push_back({sign * distance, 0, 0});
                result.push_back({0, sign * distance, 0});
                result.push_back({0, 0, sign * distance});
            }
        for (int dx : {-1, 1})
            for (int dz : {-1, 1}) result.push_back({dx, 0, dz});
        return result;
    }();
    return steps;
}

// The hidden picture of a user-like scene, built one object after another.
class Picture {
  public:
    Picture(int objects, int groups, Dice& dice)
        : dice_(dice), cells_(objects), anchor_(objects, -1), groupStart_(objects) {
        for (int object = 0; object < objects; ++object) {
            const int group = object * groups / objects;
            groupStart_[object] = (group * objects + groups - 1) / groups;
            place(object);
        }
    }

    const std::vector<Pos>& cells() const { return cells_; }
    // The described object the object was put beside, or -1 (first of its group).
    int anchor(int object) const { return anchor_[object]; }
    bool sameGroup(int a, int b) const { return groupStart_[a] == groupStart_[b]; }

  private:
    void place(int object) {
        const int start = groupStart_[object];
        if (object > start &&
            (besideOneDescribed(object, start) || onAnyFreeCellRelatedTo(object, start, true) ||
             onAnyFreeCellRelatedTo(object, start, false)))
            return;
        // First of its group, or no free cell relates to the group: anywhere.
        std::vector<int> free;
        for (int cell = 0; cell < gridCells; ++cell)
            if (!taken_[cell]) free.push_back(cell);
        take(object, cellAt(free[dice_.below(static_cast<int>(free.size()))]));
    }

    // Usually beside one of the last few objects, sometimes beside any of the group.
    bool besideOneDescribed(int object, int start) {
        for (int attempt = 0; attempt < 40; ++attempt) {
            const int described = dice_.below(2) == 0
                                      ? object - 1 - dice_.below(std::min(3, object - start))
                                      : start + dice_.below(object - start);
            const Pos step = besideSteps()[dice_.below(static_cast<int>(besideSteps().size()))];
            const Pos cell{cells_[described].x + step.x, cells_[described].y + step.y,
                           cells_[described].z + step.z};
            if (onGrid(cell) && !taken_[cellIndex(cell)]) {
                anchor_[object] = described;
                take(object, cell);
                return true;
            }
        }
        return false;
    }

    // The first free cell, from a random one on, where some relation holds
    // toward an object of the group (a near one when `nearOnly`).
    bool onAnyFreeCellRelatedTo(int object, int start, bool nearOnly) {
        const int first = dice_.below(gridCells);
        for (int k = 0; k < gridCells; ++k) {
            const int index = (first + k) % gridCells;
            if (taken_[index]) continue;
            const Pos cell = cellAt(index);
            for (int described = start; described < object; ++described)
                if ((!nearOnly || near(cell, cells_[described])) &&
                    !holding(cell, cells_[described]).empty()) {
                    anchor_[object] = described;
                    take(object, cell);
                    return true;
                }
        }
        return false;
    }

    void take(int object, Pos cell) {
        cells_[object] = cell;
        taken_[cellIndex(cell)] = true;
    }

    Dice& dice_;
    std::vector<Pos> cells_;
    std::vector<int> anchor_;
    std::vector<int> groupStart_;
    std::array<bool, gridCells> taken_{};
};

// A sentence that holds in the picture, said of either object. Where a
// direction holds, "neben" is said only now and then.
Triple trueSentence(int a, int b, const std::vector<Pos>& cells, Dice& dice) {
    if (dice.below(2) == 0) std::swap(a, b);
    std::vector<int> options = holding(cells[a], cells[b]);
    const auto beside = std::find(options.begin(), options.end(), neben);
    if (beside != options.end() && options.size() > 1 && dice.below(4) != 0) options.erase(beside);
    return {a, options[dice.below(static_cast<int>(options.size()))], b};
}

// Replaces the sentence's relation by one that fails in the picture: its
// inverse, or where that holds too ("neben"), another.
void makeMistake(Triple& sentence, const std::vector<Pos>& cells, Dice& dice) {
    const Pos a = cells[sentence.carrier];
    const Pos b = cells[sentence.reference];
    const int inverse = static_cast<int>(getInverse(&relations[sentence.relation]) - relations);
    if (!isGood(relations[inverse], a, b)) {
        sentence.relation = inverse;
        return;
    }
    const int first = dice.below(relationCount);
    for (int k = 0; k < relationCount; ++k) {
        const int relation = (first + k) % relationCount;
        if (!isGood(relations[relation], a, b)) {
            sentence.relation = relation;
            return;
        }
    }
}

}  // namespace

void say(GeneratedScene& scene, const std::string& carrier, int relation,
         const std::string& reference) {
    auto named = [&](const std::string& name) {
        const auto found = std::find(scene.names.begin(), scene.names.end(), name);
        if (found != scene.names.end()) return static_cast<int>(found - scene.names.begin());
        scene.names.push_back(name);
        return scene.objectCount() - 1;
    };
    const int carrierIndex = named(carrier);
    scene.sentences.push_back({carrierIndex, relation, named(reference)});
}

GeneratedScene userLikeScene(int objects, Density density, int mistakes, unsigned seed,
                             int groups) {
    Dice dice(seed);
    groups = std::max(1, std::min(groups, objects / 2));
    const Picture picture(objects, groups, dice);
    const std::vector<Pos>& cells = picture.cells();

    // Who is related to whom: each object to the one it was put beside, then
    // more near objects of its group until it has its share.
    const int least = density == Density::sparse ? 1 : 2;
    const int most = least + 2;  // what an object may reach when others seek partners
    std::vector<std::vector<int>> related(objects);
    auto relate = [&](int a, int b) {
        related[a].push_back(b);
        related[b].push_back(a);
    };
    for (int object = 0; object < objects; ++object)
        if (picture.anchor(object) >= 0) relate(picture.anchor(object), object);
    for (int object = 0; object < objects; ++object) {
        const int share = least + dice.below(2);
        while (static_cast<int>(related[object].size()) < share) {
            std::vector<int> partners;
            for (int other = 0; other < objects; ++other)
                if (other != object && picture.sameGroup(object, other) &&
                    std::find(related[object].begin(), related[object].end(), other) ==
                        related[object].end() &&
                    static_cast<int>(related[other].size()) < most &&
                    near(cells[object], cells[other]) &&
                    !holding(cells[object], cells[other]).empty())
                    partners.push_back(other);
            if (partners.empty()) break;
            relate(object, partners[dice.below(static_cast<int>(partners.size()))]);
        }
    }

    // The sentences object by object: the one that introduces it beside an
    // object described before, then its other relations to earlier objects.
    std::vector<Triple> sentences;
    for (int object = 0; object < objects; ++object) {
        if (related[object].empty()) sentences.push_back({object, neben, object});
        if (picture.anchor(object) >= 0)
            sentences.push_back(trueSentence(picture.anchor(object), object, cells, dice));
        std::vector<int> earlier;
        for (int other : related[object])
            if (other < object && other != picture.anchor(object)) earlier.push_back(other);
        std::sort(earlier.begin(), earlier.end());
        for (int other : earlier) sentences.push_back(trueSentence(other, object, cells, dice));
    }

    std::vector<int> candidates;
    for (int k = 0; k < static_cast<int>(sentences.size()); ++k)
        if (sentences[k].carrier != sentences[k].reference) candidates.push_back(k);
    dice.shuffle(candidates);
    for (int k = 0; k < std::min(mistakes, static_cast<int>(candidates.size())); ++k)
        makeMistake(sentences[candidates[k]], cells, dice);
    return numberedByFirstMention(sentences, objects, cells);
}

GeneratedScene randomScene(int objects, int sentences, unsigned seed) {
    Dice dice(seed);
    std::vector<Triple> said;
    for (int k = 0; k < sentences; ++k) {
        const int carrier = k < objects ? k : dice.below(objects);
        int reference = dice.below(objects - 1);
        if (reference >= carrier) ++reference;
        said.push_back({carrier, dice.below(relationCount), reference});
    }
    dice.shuffle(said);
    return numberedByFirstMention(said, objects);
}

GeneratedScene chainScene(int linkCount, int everyXber) {
    GeneratedScene scene;
    for (int link = 0; link < linkCount; ++link)
        say(scene, "haus#" + std::to_string(link), link % everyXber == 0 ? xber : links,
            "haus#" + std::to_string(link + 1));
    return scene;
}

GeneratedScene readSceneText(std::istream& in) {
    GeneratedScene scene;
    std::string line;
    std::getline(in, line);  // the picture directory
    for (int number = 2; std::getline(in, line); ++number) {
        if (line == ";") return scene;
        std::istringstream words(line);
        std::vector<std::string> word;
        for (std::string w; words >> w;) word.push_back(w);
        std::string phrase;
        for (std::size_t k = 1; k + 1 < word.size(); ++k) phrase += (k > 1 ? " " : "") + word[k];
        const auto relation = std::find_if(std::begin(relations), std::end(relations),
                                           [&](const Relation& r) { return r.phrase == phrase; });
        if (word.size() < 3 || relation == std::end(relations))
            throw std::runtime_error("line " + std::to_string(number) +
                                     ": expected \"carrier relation reference\": " + line);
        say(scene, word.front(), static_cast<int>(relation - std::begin(relations)), word.back());
    }
    throw std::runtime_error("the line \";\" is missing");
}

void writeSceneText(const GeneratedScene& scene, std::ostream& out) {
    out << "default\n";
    for (const Triple& sentence : scene.sentences)
        out << scene.names[sentence.carrier] << " " << relations[sentence.relation].phrase << " "
            << scene.names[sentence.reference] << "\n";
    out << ";\n";
}

}  // namespace vuro
