/* A complete minimal host of the library: declares a pack and a user function, adds statements,
 * evaluates them on the library's worker thread, waits for the callback, reads and prints the
 * values, and cleans up. */
#define _POSIX_C_SOURCE 200809L

#include <pthread.h>
#include <stdio.h>

#include <zuzizi/zuzizi.h>

/* The callback runs on the library's worker thread: it hands the status to the waiting host
 * thread under a mutex and wakes it. */
static pthread_mutex_t doneMutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t doneSignal = PTHREAD_COND_INITIALIZER;
static int finished = 0;
static int32_t finalStatus = 0;

static void onEvaluated(int32_t status)
{
    pthread_mutex_lock(&doneMutex);
    finalStatus = status;
    finished = 1;
    pthread_cond_signal(&doneSignal);
    pthread_mutex_unlock(&doneMutex);
}

/* Starts the evaluation of the pack through statement `target` and waits for its status. */
static int32_t evaluate(const char* pack, const char* target)
{
    int32_t status;
    pthread_mutex_lock(&doneMutex);
    finished = 0;
    pthread_mutex_unlock(&doneMutex);
    status = qvEvaluateExpression(onEvaluated, 0, pack, target);
    if (status != QV_OK) return status; /* no callback follows a refused request */
    pthread_mutex_lock(&doneMutex);
    while (!finished) pthread_cond_wait(&doneSignal, &doneMutex);
    status = finalStatus;
    pthread_mutex_unlock(&doneMutex);
    return status;
}

static int report(const char* what, int32_t status)
{
    fprintf(stderr, "host: %s failed with status %d\n", what, (int)status);
    return 1;
}

int main(void)
{
    static const char* const names[] = {"a", "b", "h"};
    const char* pack = "example";
    int32_t status;
    size_t i;

    status = qvDeclareFunction("hyp(x,y) = sqrt(x^2 + y^2)");
    if (status != QV_OK) return report("declaring hyp", status);
    status = qvDeclarePack(0, pack);
    if (status != QV_OK) return report("declaring the pack", status);
    status = qvAddExpression(0, pack, "a = 2; b = a^2 + sin(30); h = hyp(3, 4) * a");
    if (status != QV_OK) return report("adding the statements", status);

    status = evaluate(pack, "h");
    if (status != QV_OK) return report("the evaluation", status);
    for (i = 0; i < sizeof names / sizeof names[0]; ++i) {
        double value = 0.0;
        status = qvGetValue(0, pack, names[i], &value);
        if (status != QV_OK) return report("reading a value", status);
        printf("%s = %.15G\n", names[i], value);
    }

    /* A failing evaluation reports its status through the callback as well. */
    status = qvSetExpression(0, pack, "b = a / 0");
    if (status != QV_OK) return report("replacing b", status);
    printf("a / 0 gives status %d\n", (int)evaluate(pack, "b"));

    status = qvDeletePack(0, pack);
    if (status == QV_OK) status = qvDeleteAllFunctions();
    if (status != QV_OK) return report("cleaning up", status);
    return 0;
}
