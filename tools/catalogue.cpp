// The listing of the built-in catalogue and of the user's functions and constants.
#include "catalogue.h"

#include <zuzizi/zuzizi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "descriptions.h"
#include "text.h"

namespace zuzizi::calc {
namespace {

// Buffers the library copies names and description keys into: at least 10 and 24 bytes.
constexpr std::size_t kNameSize = 16;
constexpr std::size_t kKeySize = 32;

// One printed line of the listing. The label is finished before printing, so printGroups treats
// functions and constants alike; the key stays raw because it is looked up again for the
// description.
struct Entry {
    int category;
    std::string label;  // "sin(x)" or "PI = 3.14159265358979"
    std::string key;
};

const char* categoryTitle(int category, bool constants)
{
    // Category 6 of the constants must read exactly like the title printCatalogue passes,
    // "Constants", since printGroups compares the two strings to drop the repeated heading.
    if (constants) return category == 6 ? "Constants" : "Other constants";
    switch (category) {
        case 1:
            return "Circular functions";
        case 2:
            return "Hyperbolic functions";
        case 3:
            return "Exponentials, logarithms and roots";
        case 4:
            return "Gamma and beta functions";
        case 5:
            return "Exponential, trigonometric and Fresnel integrals";
        case 6:
            return "Other functions";
        // An unlisted number shares the title of 6 but still forms a group of its own, because
        // printGroups groups by number and not by title.
        default:
            return "Other functions";
    }
}

// "(x,y)" from the shared descriptions, or "(...)" for a key they lack.
std::string argumentsOf(std::string_view key)
{
    const char* parameters = parametersOf(key);
    std::string arguments(1, '(');
    arguments.append(parameters != nullptr ? parameters : "...");
    arguments.push_back(')');
    return arguments;
}

std::vector<Entry> builtInFunctions()
{
    int count = qvGetNumBuiltInFunctions();
    // Also keeps a negative count from turning into a huge vector size below.
    if (count <= 0) return {};
    std::vector<std::vector<char>> names(count, std::vector<char>(kNameSize, '\0'));
    std::vector<std::vector<char>> keys(count, std::vector<char>(kKeySize, '\0'));
    std::vector<BuiltInFunctionInfo> records(count);
    // The records hold bare pointers into names and keys, so both must have their final size
    // before this loop and must outlive the library call that writes through them.
    for (int i = 0; i < count; ++i) records[i] = {0, names[i].data(), keys[i].data()};
    qvGetBuiltInFunctions(records.data());
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        // The strings are copied out here, since the buffers go away when the function returns.
        entries.push_back({records[i].category,
                           std::string(names[i].data()) + argumentsOf(keys[i].data()),
                           keys[i].data()});
    }
    return entries;
}

std::vector<Entry> builtInConstants()
{
    int count = qvGetNumBuiltInConstants();
    if (count <= 0) return {};
    std::vector<std::vector<char>> names(count, std::vector<char>(kNameSize, '\0'));
    std::vector<std::vector<char>> keys(count, std::vector<char>(kKeySize, '\0'));
    std::vector<BuiltInConstantInfo> records(count);
    // Same buffer scheme as in builtInFunctions, but the value sits between the name and the key.
    for (int i = 0; i < count; ++i) records[i] = {0, names[i].data(), 0.0, keys[i].data()};
    qvGetBuiltInConstants(records.data());
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back({records[i].category,
                           std::string(names[i].data()) + " = " + formatValue(records[i].value),
                           keys[i].data()});
    }
    return entries;
}

// Prints the entries by category, each category in the order the library lists its members.
void printGroups(const char* title, const std::vector<Entry>& entries, bool constants)
{
    std::printf("%s\n", title);
    // Categories in order of first appearance: entries of categories 2, 1, 2 give the groups 2, 1.
    std::vector<int> categories;
    for (const Entry& entry : entries) {
        bool seen = false;
        for (int category : categories) seen = seen || category == entry.category;
        if (!seen) categories.push_back(entry.category);
    }
    for (int category : categories) {
        // A category named like the whole group (the constants have one) gets no heading again.
        const char* heading = categoryTitle(category, constants);
        if (std::strcmp(heading, title) == 0) {
            std::printf("\n");
        } else {
            std::printf("\n  %s\n", heading);
        }
        // A full pass per category keeps the library's order inside the group even when its
        // members are not adjacent.
        for (const Entry& entry : entries) {
            if (entry.category != category) continue;
            const char* text = describeKey(entry.key);
            // A named string, so that the pointer handed to printf stays valid. The label is
            // padded to 30 characters but not cut; a longer one pushes its description to the
            // right.
            std::string missing = "(no description for " + entry.key + ")";
            std::printf("    %-30s %s\n", entry.label.c_str(), text ? text : missing.c_str());
        }
    }
}

// The user's functions (`constants` false) or constants as "head = body" lines, each body buffer
// sized by the library.
std::vector<std::string> userDefinitions(bool constants)
{
    int count = constants ? qvGetNumConstants() : qvGetNumFunctions();
    if (count <= 0) return {};
    // One flat block of fixed slots: head i starts at i * QV_SLOT_SIZE. The cast makes the product
    // a size_t instead of an int.
    std::vector<char> heads(static_cast<std::size_t>(count) * QV_SLOT_SIZE, '\0');
    auto list = constants ? qvGetUserConstants : qvGetUserFunctions;
    // The first call passes no body buffers and only fetches the heads, whose names are needed to
    // ask for the body sizes.
    if (list(heads.data(), nullptr) != QV_OK) return {};
    std::vector<std::vector<char>> bodyBuffers;
    std::vector<char*> bodies;
    for (int i = 0; i < count; ++i) {
        std::string head(&heads[static_cast<std::size_t>(i) * QV_SLOT_SIZE]);
        std::int32_t size = 1;
        // The size is asked by bare name: "f(x,y)" gives "f", while a constant "c" has no
        // parenthesis and stays whole.
        if (qvGetUserFunctionBodySize(head.substr(0, head.find('(')).c_str(), &size) != QV_OK) {
            return {};
        }
        bodyBuffers.emplace_back(static_cast<std::size_t>(size), '\0');
        // The pointer stays valid when bodyBuffers grows, because moving a vector keeps its heap
        // block.
        bodies.push_back(bodyBuffers.back().data());
    }
    // The second call fills the bodies. A failure at any step gives an empty list, not a partial
    // one.
    if (list(heads.data(), bodies.data()) != QV_OK) return {};
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back(std::string(&heads[static_cast<std::size_t>(i) * QV_SLOT_SIZE]) + " = " +
                        bodies[i]);
    }
    return lines;
}

void printUserDefinitions(bool constants)
{
    std::vector<std::string> lines = userDefinitions(constants);
    // Without lines the heading is left out too, whether nothing is defined or a library call
    // failed.
    if (lines.empty()) return;
    std::printf("\n  %s\n", constants ? "User constants" : "User functions");
    for (const std::string& line : lines) std::printf("    %s\n", line.c_str());
}

}  // namespace

void printCatalogue(ListSelection selection)
{
    // Each test excludes only the opposite selection, so kAll passes both and gets the blank line
    // between the two parts.
    if (selection != ListSelection::kConstants) {
        printGroups("Functions", builtInFunctions(), false);
        printUserDefinitions(false);
    }
    if (selection == ListSelection::kAll) std::printf("\n");
    if (selection != ListSelection::kFunctions) {
        printGroups("Constants", builtInConstants(), true);
        printUserDefinitions(true);
    }
}

}  // namespace zuzizi::calc
