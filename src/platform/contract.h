#pragma once
// The scene contract: what the scripts of a scene need of it, as each script type declares in its
// registration (names it finds, names and tags it compares, list lengths, references; see
// TypeBuilder::needs_name and its neighbours), checked against a freshly built scene.
//
// A script is checked where it runs: only while its object is active. In a scene with a level
// switch (a script that activates "Level<N>" and deactivates the other level roots) each level is
// checked on its own, with only that level's root active; a name looked up at start is checked
// against the scene as loaded. Level variants (TypeBuilder::varies_by_level) count as active only
// on the levels they serve.

#include <string>
#include <vector>

#include "platform/scene.h"

namespace platform {

struct ContractProblem {
  std::string file;    // the file that gave the script's component
  std::string object;  // the script's object
  std::string type;    // the script's class
  std::string problem;
  // "file: /Object/Path: Class: problem"
  std::string text() const;
};

// The problems of the scene built in `world` (not yet stepped), in the order the scripts and
// their needs come. `level` 0 checks every level; N checks only level N's needs. A problem that
// holds on some levels only is given once per level ("level 3: ...").
std::vector<ContractProblem> check_contract(const World& world, const SceneOrigins& origins,
                                            int level = 0);

}  // namespace platform
