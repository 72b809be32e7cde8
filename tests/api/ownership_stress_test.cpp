// Two host threads share the library with evaluations that a callback chains one after another:
// each thread changes and reads its own pack, functions and constants, sets a setting of its own,
// reads the shared counts and listings, starts chains and stops now and then. Every call either
// does its work or returns 2, and a replay of the calls that did their work, one thread after the
// other, gives each call the same status and read, and the workspace the same listings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "zuzizi/zuzizi.h"

namespace {

constexpr int kOperationsPerThread = 50000;  // 10^5 in all
constexpr int kNames = 6;                    // statements, functions and constants per thread

// The chain: each evaluation of C.n=n+1 that reports 0 requests the next while links are left.
std::atomic<int> linksLeft{0};
std::atomic<int> chainReports{0};    // evaluations of C that reported 0
std::atomic<int> stopReports{0};     // the 3 of a stop
std::atomic<int> chainRefusals{0};   // requests from the callback that found the workspace taken
std::atomic<int> callbackFaults{0};  // anything else the callback saw

void chainCallback(int32_t status)
{
    if (status == 3) {
        ++stopReports;
        return;
    }
    if (status != 0) {
        ++callbackFaults;
        return;
    }
    ++chainReports;
    if (linksLeft.fetch_sub(1) <= 0) return;
    const int32_t next = qvEvaluateExpression(chainCallback, 0, "C", "n");
    if (next == 2) {
        ++chainRefusals;
    } else if (next != 0) {
        ++callbackFaults;
    }
}

// One call of a thread: what it was and what it gave.
struct Call {
    int kind = 0;
    int index = 0;
    int number = 0;
    int32_t status = 0;
    std::uint64_t read = 0;  // the bits of a value read
};

enum Kind : int {
    kDeclarePack,
    kDeletePack,
    kAdd,
    kReplace,
    kSetNumber,
    kSetInitial,
    kDeleteStatement,
    kGetValue,
    kDeclareFunction,
    kSetFunction,
    kDeleteFunction,
    kDeclareConstant,
    kSetConstant,
    kDeleteConstant,
    kSetting,
    kReadShared,  // the counts and listings, which the other thread changes too
    kStartChain,
    kStop,
    kKindCount
};

// The calls of thread `letter` ('a' or 'b') on its own names: pack "Pa", statements "sa0"...,
// functions "fa0"..., constants "ka0"...
class Actor {
public:
    explicit Actor(char letter) : letter_(letter) {}

    // Makes the call and returns its status; a read value goes into `call.read`.
    int32_t perform(Call& call) const
    {
        const std::string pack = name("P", 0);
        const std::string statement = name("s", call.index);
        const std::string function = name("f", call.index);
        const std::string constant = name("k", call.index);
        const std::string number = std::to_string(call.number);
        switch (call.kind) {
        case kDeclarePack:
            return qvDeclarePack(0, pack.c_str());
        case kDeletePack:
            return qvDeletePack(0, pack.c_str());
        case kAdd:
            return qvAddExpression(0, pack.c_str(), (statement + "=" + number).c_str());
        case kReplace:
            return qvSetExpression(0, pack.c_str(), (statement + "=2*" + number).c_str());
        case kSetNumber:
            return qvSetExpressionCte(0, pack.c_str(), statement.c_str(), call.number + 0.25);
        case kSetInitial:
            return qvSetInitValue(0, pack.c_str(), statement.c_str(), call.number + 0.5);
        case kDeleteStatement:
            return qvDeleteExpression(0, pack.c_str(), statement.c_str());
        case kGetValue: {
            double value = -1;
            const int32_t status = qvGetValue(0, pack.c_str(), statement.c_str(), &value);
            std::memcpy(&call.read, &value, sizeof value);
            return status;
        }
        case kDeclareFunction:
            return qvDeclareFunction((function + "(x)=x*" + number).c_str());
        case kSetFunction:
            return qvSetFunction(function.c_str(), ("x+" + number).c_str());
        case kDeleteFunction:
            return qvDeleteFunction(function.c_str());
        case kDeclareConstant:
            return qvDeclareConstant((constant + "=" + number).c_str());
        case kSetConstant:
            return qvSetConstant(constant.c_str(), call.number + 0.75);
        case kDeleteConstant:
            return qvDeleteConstant(constant.c_str());
        case kSetting:
            // Each thread has a setting of its own, which the probe pack shows at the end.
            if (letter_ == 'a') return qvSetAngleMode(call.number % 2);
            return qvSetDerivativeMethod(0, 1e-3 * (1 + call.number % 3), 0);
        default:
            return -100;
        }
    }

    // The calls whose outcome depends on the other thread too; checked but not replayed.
    static void performShared(const Call& call)
    {
        switch (call.kind) {
        case kReadShared: {
            const int32_t packs = qvGetNumPacks();
            const int32_t functions = qvGetNumFunctions();
            EXPECT_GE(packs, -1);
            EXPECT_GE(functions, -1);
            std::vector<char> heads(static_cast<std::size_t>(2 * kNames + 1) * QV_SLOT_SIZE);
            std::vector<std::array<char, 64>> buffers(2 * kNames + 1);
            std::vector<char*> bodies;
            for (auto& buffer : buffers) bodies.push_back(buffer.data());
            const int32_t listed = call.number % 2 == 0
                                       ? qvGetUserFunctions(heads.data(), bodies.data())
                                       : qvGetUserConstants(heads.data(), bodies.data());
            EXPECT_TRUE(listed == 0 || listed == 2) << listed;
            break;
        }
        case kStartChain: {
            linksLeft.store(call.number % 4);
            const int32_t status = qvEvaluateExpression(chainCallback, 0, "C", "n");
            EXPECT_TRUE(status == 0 || status == 2) << status;
            break;
        }
        case kStop:
            qvStopEvaluation();
            break;
        default:
            ADD_FAILURE() << "kind " << call.kind;
        }
    }

private:
    [[nodiscard]] std::string name(const char* prefix, int index) const
    {
        std::string text = prefix;
        text += letter_;
        if (*prefix != 'P') text += std::to_string(index);
        return text;
    }

    char letter_;
};

// The kinds in proportion: mostly changes and reads of the thread's own state, a chain now and
// then, rarely a stop.
Call randomCall(std::mt19937& engine)
{
    static constexpr std::array<int, kKindCount> kWeights = {
        4, 1, 8, 3, 6, 3, 4, 10, 4, 3, 2, 3, 3, 2, 2, 6, 2, 1};
    std::discrete_distribution<int> kind(kWeights.begin(), kWeights.end());
    Call call;
    call.kind = kind(engine);
    call.index = std::uniform_int_distribution<int>(0, kNames - 1)(engine);
    call.number = std::uniform_int_distribution<int>(0, 99)(engine);
    return call;
}

bool isShared(int kind)
{
    return kind == kReadShared || kind == kStartChain || kind == kStop;
}

// The calls of one thread, in order, with their statuses.
std::vector<Call> runActor(char letter, unsigned seed)
{
    const Actor actor(letter);
    std::mt19937 engine(seed);
    std::vector<Call> calls;
    calls.reserve(kOperationsPerThread);
    for (int i = 0; i < kOperationsPerThread; ++i) {
        Call call = randomCall(engine);
        if (isShared(call.kind)) {
            Actor::performShared(call);
        } else {
            call.status = actor.perform(call);
            // A refused call gives the owner a moment, or the loser would mostly race itself.
            if (call.status == 2) std::this_thread::yield();
        }
        calls.push_back(call);
    }
    return calls;
}

// Sorted lines of a listing: the two threads' declarations interleave in any order.
std::vector<std::string> sortedListing(int32_t (*count)(), int32_t (*list)(char*, char**))
{
    const int32_t n = count();
    EXPECT_GE(n, 0);
    if (n <= 0) return {};
    std::vector<char> heads(static_cast<std::size_t>(n) * QV_SLOT_SIZE);
    std::vector<std::array<char, 64>> buffers(static_cast<std::size_t>(n));
    std::vector<char*> bodies;
    for (auto& buffer : buffers) bodies.push_back(buffer.data());
    EXPECT_EQ(list(heads.data(), bodies.data()), 0);
    std::vector<std::string> lines;
    for (int32_t i = 0; i < n; ++i) {
        lines.push_back(std::string(heads.data() + static_cast<std::size_t>(i) * QV_SLOT_SIZE) +
                        "=" + bodies[static_cast<std::size_t>(i)]);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Everything an idle host reads back: counts, sorted listings, the status and bits of every
// statement either thread may have made, and the probe pack, which shows both settings.
std::vector<std::string> workspaceState()
{
    std::vector<std::string> state;
    state.push_back("packs " + std::to_string(qvGetNumPacks()));
    for (const std::string& line : sortedListing(qvGetNumFunctions, qvGetUserFunctions)) {
        state.push_back("function " + line);
    }
    for (const std::string& line : sortedListing(qvGetNumConstants, qvGetUserConstants)) {
        state.push_back("constant " + line);
    }
    // The probe's evaluation owns the workspace until it has written its values; a stop would
    // cut its derivative short, so the host waits for the counts to answer again.
    EXPECT_EQ(qvEvaluateExpression(nullptr, 0, "S", "d"), 0);
    while (qvGetNumPacks() == -1) std::this_thread::yield();
    for (const char* letter : {"a", "b"}) {
        for (int i = 0; i < kNames; ++i) {
            const std::string name = std::string("s") + letter + std::to_string(i);
            double value = 0;
            const int32_t status = qvGetValue(0, (std::string("P") + letter).c_str(),
                                              name.c_str(), &value);
            std::uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            state.push_back(name + " " + std::to_string(status) + " " +
                            std::to_string(status == 0 ? bits : 0));
        }
    }
    for (const char* probe : {"s", "d"}) {
        double value = 0;
        EXPECT_EQ(qvGetValue(0, "S", probe, &value), 0);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        state.push_back(std::string("S.") + probe + " " + std::to_string(bits));
    }
    return state;
}

// The workspace every run starts from: the chain's pack, the probe with its function.
void resetWorkspace()
{
    ASSERT_EQ(qvDeleteAllPacks(), 0);
    ASSERT_EQ(qvDeleteAllFunctions(), 0);
    ASSERT_EQ(qvDeleteAllConstants(), 0);
    ASSERT_EQ(qvSetAngleMode(0), 0);
    ASSERT_EQ(qvSetDerivativeMethod(0, 1e-3, 0), 0);
    ASSERT_EQ(qvDeclareFunction("cube(x)=x^3"), 0);
    ASSERT_EQ(qvDeclarePack(0, "C"), 0);
    ASSERT_EQ(qvAddExpression(0, "C", "n=n+1"), 0);
    ASSERT_EQ(qvDeclarePack(0, "S"), 0);
    ASSERT_EQ(qvAddExpression(0, "S", "s=sin(30);d=cube'(2)"), 0);
}

// Waits until the chain has ended: no link is left, and a stop waits for the latest request.
void endChain()
{
    linksLeft.store(0);
    for (int i = 0; i < 100000; ++i) {
        qvStopEvaluation();
        if (qvGetNumPacks() != -1) return;
        std::this_thread::yield();
    }
    ADD_FAILURE() << "the chain did not end";
}

TEST(OwnershipStress, EveryCallDoesItsWorkOrReturnsBusyAndAReplayAgrees)
{
    resetWorkspace();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    chainReports = 0;
    stopReports = 0;
    chainRefusals = 0;
    callbackFaults = 0;

    std::vector<Call> callsA;
    std::vector<Call> callsB;
    std::thread a([&] { callsA = runActor('a', seed); });
    std::thread b([&] { callsB = runActor('b', seed + 1); });
    a.join();
    b.join();
    endChain();

    EXPECT_EQ(callbackFaults, 0);
    double n = -1;
    ASSERT_EQ(qvGetValue(0, "C", "n", &n), 0);
    EXPECT_EQ(n, chainReports.load());
    int busy = 0;
    for (const auto* calls : {&callsA, &callsB}) {
        for (const Call& call : *calls) busy += !isShared(call.kind) && call.status == 2;
    }
    const std::vector<std::string> observed = workspaceState();
    std::printf("chain evaluations %d, refused links %d, stops reported %d, busy calls %d\n",
                chainReports.load(), chainRefusals.load(), stopReports.load(), busy);

    // The replay: each thread's calls that did their work, in its order, on a fresh workspace.
    resetWorkspace();
    for (auto [letter, calls] : {std::pair{'a', &callsA}, std::pair{'b', &callsB}}) {
        const Actor actor(letter);
        for (std::size_t i = 0; i < calls->size(); ++i) {
            const Call& call = (*calls)[i];
            if (isShared(call.kind) || call.status == 2) continue;
            Call again = call;
            ASSERT_EQ(actor.perform(again), call.status)
                << "thread " << letter << ", call " << i << ", kind " << call.kind;
            ASSERT_EQ(again.read, call.read)
                << "thread " << letter << ", call " << i << ", kind " << call.kind;
        }
    }
    EXPECT_EQ(workspaceState(), observed);
    resetWorkspace();
    ASSERT_EQ(qvDeleteAllPacks(), 0);
    ASSERT_EQ(qvDeleteAllFunctions(), 0);
}

}  // namespace
