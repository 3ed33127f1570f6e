/*
 * Peeks at the counter without advancing it; released IDs never lower it.
 */
#include "model/vkIDAssigner.h"

#include "foundation/vkDebug.h"

void tcIDAssigner::UnassignID(unsigned) {}

unsigned tcIDAssigner::RetrieveNextID()
{
    tcDebugInfo di("idN");
    return m_nNextID;
}
