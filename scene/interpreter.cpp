/*
 * Turns one typed sentence into a relation between two scene instances. The line is split into
 * words, and each word is normalised and then looked up as a relation phrase, a known instance and
 * a library name, in that order; the first relation and the first two objects are kept. Instances
 * are created while the words are read, so a sentence rejected at its end has to be undone from
 * the state saved at its start.
 */
#include "interpreter.h"

#include <algorithm>
#include <iostream>

namespace vuro {

namespace {

// The fixed list keeps bytes above 0x7F, such as a Latin-1 umlaut, inside a word in any locale.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The words of `line`, split at white space.
std::vector<std::string> splitWords(const char* line) {
    std::vector<std::string> words;
    const char* p = line;
    while (true) {
        while (*p != '\0' && isBlank(*p)) ++p;
        if (*p == '\0') return words;
        const char* start = p;
        while (*p != '\0' && !isBlank(*p)) ++p;
        words.emplace_back(start, p);
    }
}

// The table entry that `word` names, alone or as the second word of a phrase.
Relation* matchRelation(const std::string& previous, const std::string& word) {
    // For "links von", the word "links" matches nothing by itself; at "von" the joined phrase is
    // found.
    const std::string phrase = previous + " " + word;
    for (Relation& entry : relations)
        if (entry.phrase == word || entry.phrase == phrase) return &entry;
    return nullptr;
}

// The first library object that `word` names as "name#...".
const Object* matchLibrary(const std::vector<Object>& library, const std::string& word) {
    for (const Object& object : library) {
        const std::string prefix = object.name + "#";
        if (word.compare(0, prefix.size(), prefix) == 0) return &object;
    }
    return nullptr;
}

const char* const anotherRelation = "Weiterer Relationidentifier. Ignoriert.\n";
const char* const anotherObject = "Ein weiterer Objektidentifier wurde gefunden. Ignoriert.\n";
const char* const incomplete = "Dieser Satz ist nicht vollst\xE4ndig. Ignoriert.\n";
const char* const sceneFull =
    "Die Szene hat schon 150 Objekte, mehr passen nicht ins Bild. Ignoriert.\n";

}  // namespace

std::string normalizeWord(std::string word) {
    for (char& c : word) {
        // Where char is signed, 0xE4 would compare as a negative number without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0xE4 || byte == 0xF6 || byte == 0xFC) c = 'x';
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '#'))
            c = '\0';
    }
    // "baum#1." becomes "baum#1", while "baum#1)." keeps one byte 0 and so names a different
    // instance.
    if (!word.empty() && word.back() == '\0') word.pop_back();
    return word;
}

void process(const std::vector<Object>& library, std::map<std::string, Object*>& names,
             std::vector<Object*>& scene, const char* line, std::deque<Object>& instances) {
    // Relation maps need no copy: they are changed only once the sentence is accepted.
    const std::vector<Object*> sceneBefore = scene;
    const std::map<std::string, Object*> namesBefore = names;
    const std::size_t instancesBefore = instances.size();

    Object* first = nullptr;
    Object* second = nullptr;
    Relation* relation = nullptr;
    bool overfull = false;
    std::string previous;

    for (const std::string& rawWord : splitWords(line)) {
        const std::string word = normalizeWord(rawWord);

        if (Relation* named = matchRelation(previous, word)) {
            if (relation == nullptr)
                relation = named;
            else
                std::cerr << anotherRelation;
        }

        Object** freeSlot = first == nullptr ? &first : second == nullptr ? &second : nullptr;
        // Looked up before the library, so a repeated name reuses its instance; the same name
        // twice fills both slots with one object.
        if (auto known = names.find(word); known != names.end()) {
            if (freeSlot == nullptr)
                std::cerr << anotherObject;
            else
                *freeSlot = known->second;
        } else if (const Object* model = matchLibrary(library, word)) {
            if (freeSlot == nullptr) {
                std::cerr << anotherObject;
            } else if (scene.size() >= maxSceneInstances) {
                // Reading goes on, so later surplus words still get their notices; the flag
                // rejects the sentence at the end.
                overfull = true;
            } else {
                Object& instance = instances.emplace_back(*model);
                instance.name = word;
                *freeSlot = &instance;
                scene.push_back(&instance);
                names[word] = &instance;
            }
        }

        previous = word;
    }

    if (!overfull && relation != nullptr && first != nullptr && second != nullptr) {
        std::vector<Object*>& references = first->relationMap[relation];
        if (std::find(references.begin(), references.end(), second) == references.end())
            references.push_back(second);
        return;
    }
    while (instances.size() > instancesBefore) instances.pop_back();
    // Both may still hold pointers to the instances just destroyed, until these copies replace
    // them.
    scene = sceneBefore;
    names = namesBefore;
    std::cerr << (overfull ? sceneFull : incomplete);
}

}  // namespace vuro
