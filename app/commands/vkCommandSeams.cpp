/*
 * Keeps the seam table in a function-local static, built on first use.
 */
#include "commands/vkCommandSeams.h"

tsCommandSeams& tCommandSeams()
{
    static tsCommandSeams seams;
    return seams;
}
