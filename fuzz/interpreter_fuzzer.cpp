// The sentence interpreter on arbitrary lines (one per line of the input)
// against a fixed small library, then the normalisation of every instance and
// the fast placement search, with a small work budget, on the resulting scene.
// After every line the scene list, the name map and the relation lists must
// still fit together; the layout found must be a layout of the scene.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter.h"
#include "layout.h"
#include "placement.h"
#include "scene_check.h"
#include "support.h"

using namespace vuro;

namespace {

// Two names overlap ("a" and "a#b" both match "a#b#1"), one can never be
// named (capital letter), "bxr" is what "Bär" is stored as.
const std::vector<Object>& library() {
    static const std::vector<Object> objects = {
        {"haus", Pixmap(2, 3, 0x00FF0000)}, {"baum", Pixmap(3, 2, 0x0000FF00)},
        {"turm", Pixmap(1, 1, 0x000000FF)}, {"a", Pixmap(1, 2, 0)},
        {"a#b", Pixmap(2, 1, 0)},           {"bxr", Pixmap(1, 1, 0x00123456)},
        {"Gross", Pixmap(1, 1, 0)},
    };
    return objects;
}

constexpr std::int64_t searchBudget = 20'000;

void checkScene(const std::map<std::string, Object*>& names, const std::vector<Object*>& scene,
                const std::deque<Object>& instances) {
    if (scene.size() > maxSceneInstances || names.size() > scene.size()) std::abort();
    const std::set<Object*> members(scene.begin(), scene.end());
    if (members.size() != scene.size()) std::abort();
    for (const auto& [name, instance] : names)
        if (!members.count(instance) || instance->name != name) std::abort();
    std::set<const Object*> owned;
    for (const Object& instance : instances) owned.insert(&instance);
    for (Object* instance : scene) {
        if (!owned.count(instance)) std::abort();
        for (const auto& [relation, references] : instance->relationMap) {
            if (relation < relations || relation >= relations + relationCount) std::abort();
            const std::set<Object*> distinct(references.begin(), references.end());
            if (distinct.size() != references.size()) std::abort();
            for (Object* reference : references)
                if (!members.count(reference)) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(bytes), size);
    std::deque<Object> instances;
    std::map<std::string, Object*> names;
    std::vector<Object*> scene;
    {
        Silence silence;
        while (!input.empty()) {
            const std::size_t end = input.find('\n');
            const std::string line(input.substr(0, end));
            input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
            process(library(), names, scene, line.c_str(), instances);
            checkScene(names, scene, instances);
        }
    }

    for (Object* instance : scene) resort(instance);
    // Every entry now has its inverse.
    for (Object* instance : scene)
        for (const auto& [relation, references] : instance->relationMap)
            for (Object* reference : references) {
                const auto back = reference->relationMap.find(getInverse(relation));
                if (back == reference->relationMap.end()) std::abort();
                bool found = false;
                for (Object* o : back->second) found = found || o == instance;
                if (!found) std::abort();
            }

    std::ostringstream console;
    const PlacementResult result = placeScene(scene, searchBudget, console);
    if (console.str() != ".") std::abort();
    if (result.passes < 1 || result.provenCost > result.layout.cost) std::abort();
    if (result.budgetExhausted ? result.passes != result.layout.cost + 1
                               : result.provenCost != result.layout.cost)
        std::abort();
    checkLayout(scene, result.layout);
    return 0;
}
