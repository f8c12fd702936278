#pragma once
// Both sides of a comparison in one repetition, in the order program, bare, bare, program: the
// side that goes first meets colder caches, and a load that changes during the repetition falls
// on both alike. Each side's figure is the mean of its two runs.

struct SideTimes {
    double program = 0;
    double bare = 0;
};

// program and bare each do the work once and return its time.
template <typename Program, typename Bare>
SideTimes Alternate(Program &&program, Bare &&bare)
{
    SideTimes t;
    t.program += program();
    t.bare += bare();
    t.bare += bare();
    t.program += program();
    t.program /= 2;
    t.bare /= 2;
    return t;
}
