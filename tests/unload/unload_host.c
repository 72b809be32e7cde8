// A host that loads the shared library, starts an evaluation and unloads the library while its
// worker runs, round after round: the host must survive, no callback may arrive once dlclose has
// returned, and the library must really be gone afterwards.
//
// Usage: unload_host <path of libzuzizi.so> <rounds> [foreign]
// With "foreign" every unload is made from a thread other than the loading one.
#include <dlfcn.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "zuzizi/zuzizi.h"

typedef int32_t (*DeclarePackFn)(int32_t, const char*);
typedef int32_t (*AddExpressionFn)(int32_t, const char*, const char*);
typedef int32_t (*EvaluateFn)(EvaluationCallback, int32_t, const char*, const char*);
typedef int32_t (*SetIntegrationFn)(int32_t, double, int32_t, int32_t);

// The exports of one load of the library.
typedef struct {
    void* handle;
    DeclarePackFn declarePack;
    AddExpressionFn addExpression;
    EvaluateFn evaluate;
    SetIntegrationFn setIntegration;
} Library;

// Where each round stands when the library is unloaded.
enum RoundKind {
    kIntegralRunning,  // an integral that never settles: the unload stops it, no callback
    kArithmeticRunning,  // no numerical loop: the unload waits for its end and its one callback
    kAlreadyReported,  // the evaluation has ended and reported before the unload
    kChainedFromCallback,  // the callback has requested the never-ending integral
    kRoundKinds
};

static atomic_int callbacks;  // every callback of the whole run
static atomic_int lastStatus;
static atomic_int chainStatus;  // what the request from inside the callback returned
static EvaluateFn chainEvaluate;  // written before the evaluation whose callback uses it

static void onReport(int32_t status)
{
    atomic_store(&lastStatus, status);
    atomic_fetch_add(&callbacks, 1);
}

// Reports, then requests the never-ending integral of the same load.
static void onReportAndChain(int32_t status)
{
    atomic_store(&chainStatus, chainEvaluate(onReport, 0, "P", "r"));
    onReport(status);
}

static int failures;

static void fail(int round, const char* what)
{
    fprintf(stderr, "round %d: %s\n", round, what);
    ++failures;
}

static void sleepMicroseconds(long microseconds)
{
    struct timespec pause = {microseconds / 1000000, (microseconds % 1000000) * 1000};
    nanosleep(&pause, NULL);
}

// A small generator for the pauses; the seed is printed so a failing run can be repeated.
static uint64_t randomState;

static long randomBelow(long bound)
{
    randomState ^= randomState << 13;
    randomState ^= randomState >> 7;
    randomState ^= randomState << 17;
    return (long)(randomState % (uint64_t)bound);
}

static int load(const char* path, Library* library)
{
    library->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library->handle == NULL) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 0;
    }
    // Object pointers converted to function pointers, as POSIX allows for dlsym.
    library->declarePack = (DeclarePackFn)dlsym(library->handle, "qvDeclarePack");
    library->addExpression = (AddExpressionFn)dlsym(library->handle, "qvAddExpression");
    library->evaluate = (EvaluateFn)dlsym(library->handle, "qvEvaluateExpression");
    library->setIntegration = (SetIntegrationFn)dlsym(library->handle, "qvSetIntegrationMethod");
    return library->declarePack != NULL && library->addExpression != NULL &&
           library->evaluate != NULL && library->setIntegration != NULL;
}

// Pack P: a is immediate, r a trapezoid integral of sqrt near its singular point at the finest
// tolerance, which refines for as long as it is let run. Pack Q: s, a long plain sum that polls
// nothing.
static int declarePack(const Library* library)
{
    static char sum[2 + 2 * 150000 + 1];
    strcpy(sum, "s=1");
    for (size_t i = 3; i < sizeof sum - 2; i += 2) memcpy(sum + i, "+1", 3);
    return library->setIntegration(0, 2.220446049250313e-15, 60, 5) == 0 &&
           library->declarePack(0, "P") == 0 &&
           library->addExpression(0, "P", "a=1;r=sqrt$(0,1)") == 0 &&
           library->declarePack(0, "Q") == 0 && library->addExpression(0, "Q", sum) == 0;
}

static void* unloadOnThisThread(void* handle)
{
    return (void*)(intptr_t)dlclose(handle);
}

static int unload(void* handle, int foreign)
{
    if (!foreign) return dlclose(handle);
    pthread_t thread;
    void* result = NULL;
    if (pthread_create(&thread, NULL, unloadOnThisThread, handle) != 0) return -1;
    pthread_join(thread, &result);
    return (int)(intptr_t)result;
}

// Starts the round's evaluation and brings it to the state its kind names. Gives the number of
// callbacks the round must end with, or -1 when the evaluation did not start.
static int startRound(const Library* library, enum RoundKind kind, int before)
{
    switch (kind) {
    case kIntegralRunning:
        if (library->evaluate(onReport, 0, "P", "r") != 0) return -1;
        sleepMicroseconds(randomBelow(3000));
        return 0;
    case kArithmeticRunning:
        if (library->evaluate(onReport, 0, "Q", "s") != 0) return -1;
        sleepMicroseconds(randomBelow(1000));
        return 1;
    case kAlreadyReported:
    case kChainedFromCallback:
        chainEvaluate = library->evaluate;
        atomic_store(&chainStatus, -1);
        if (library->evaluate(kind == kAlreadyReported ? onReport : onReportAndChain, 0, "P",
                              "a") != 0) {
            return -1;
        }
        while (atomic_load(&callbacks) == before) sleepMicroseconds(100);
        return 1;
    default:
        return -1;
    }
}

static void runRound(const char* path, int round, int foreign)
{
    Library library;
    if (!load(path, &library)) {
        fail(round, "the library did not load");
        return;
    }
    const enum RoundKind kind = (enum RoundKind)(round % kRoundKinds);
    const int before = atomic_load(&callbacks);
    int expected = declarePack(&library) ? startRound(&library, kind, before) : -1;
    if (expected < 0) fail(round, "the evaluation did not start");

    if (unload(library.handle, foreign) != 0) fail(round, "dlclose failed");
    const int atClose = atomic_load(&callbacks);
    void* again = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (again != NULL) {
        fail(round, "the library is still loaded after dlclose");
        dlclose(again);
    }
    sleepMicroseconds(2000);
    if (atomic_load(&callbacks) != atClose) fail(round, "a callback arrived after dlclose");
    if (expected >= 0 && atClose - before != expected) fail(round, "wrong number of callbacks");
    if (expected == 1 && atomic_load(&lastStatus) != 0) fail(round, "the callback's status is not 0");
    // From inside the callback the request is accepted, or refused as busy once the unload has
    // begun; either way the integral it started ends silently.
    if (kind == kChainedFromCallback && atomic_load(&chainStatus) != 0 &&
        atomic_load(&chainStatus) != 2) {
        fail(round, "the request from inside the callback failed");
    }
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s <library> <rounds> [foreign]\n", argv[0]);
        return 2;
    }
    const int rounds = atoi(argv[2]);
    const int foreign = argc > 3 && strcmp(argv[3], "foreign") == 0;
    randomState = (uint64_t)time(NULL) | 1;
    printf("seed %llu, %d rounds%s\n", (unsigned long long)randomState, rounds,
           foreign ? ", unloading from another thread" : "");
    for (int round = 0; round < rounds && failures < 10; ++round) runRound(argv[1], round, foreign);

    const int total = atomic_load(&callbacks);
    sleepMicroseconds(100000);
    if (atomic_load(&callbacks) != total) fail(rounds, "a callback arrived after the last round");
    printf("%d callbacks, %d failures\n", total, failures);
    return failures == 0 ? 0 : 1;
}
