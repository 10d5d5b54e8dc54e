/* The floor of one machine identity call (machine_floor_survey.c), for the
   floor program and for the benchmark's JVM, which times it call by call
   beside the library's. */
#ifndef HWID_BENCH_MACHINE_FLOOR_H
#define HWID_BENCH_MACHINE_FLOOR_H

/* Reads and asks what the survey does; returns how many parts the identity
   would hold. */
int MachineFloorSurvey(void);

#endif
