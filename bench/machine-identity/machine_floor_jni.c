/* The floor as a native method of MachineIdentityBench, so that the JVM
   times it call by call beside getMachineIdentity: both then see the same
   moment of the machine, whatever else runs on it. */
#include <jni.h>

#include "machine_floor.h"

JNIEXPORT jint JNICALL Java_MachineIdentityBench_floor(JNIEnv* Env, jclass Class)
{
    (void)Env;
    (void)Class;
    return MachineFloorSurvey();
}
