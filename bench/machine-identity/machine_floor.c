/*
 * The floor program: machine_floor_survey.c run on its own, for the strace
 * check of same_requests.sh and for a look without a JVM. Prints the median
 * time per call, its spread and how many parts the identity would hold.
 *
 * usage: machine_floor CALLS WARMUP_CALLS
 */
#include "floor_runner.h"
#include "machine_floor.h"

int main(int argc, char** argv)
{
    return RunFloorProgram(argc, argv, "machine-identity floor", "parts", MachineFloorSurvey);
}
