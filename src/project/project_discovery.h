// Finding the project files in the candidate folders and picking the one shown last.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lw {

struct projEntry {
  std::string Name;              // display text: name, two blanks, [candidate folder]
  std::filesystem::path Path;    // the project file
  std::filesystem::path Content; // the candidate folder joined with "content"
};

// The ordered candidate folders: <localAppData>/Lumaweave (when set), the executable's folder, the content
// source folder (when set), then <home>/Documents/Lumaweave and <home>/Downloads (when home is known).
std::vector<std::filesystem::path> candidateDirs(const std::filesystem::path& exeDir, const std::string& localAppData,
                                                 const std::string& sourceDir, const std::string& home);

// candidateDirs with LOCALAPPDATA and HOME read from the environment.
std::vector<std::filesystem::path> candidateDirs(const std::filesystem::path& exeDir, const std::string& sourceDir);

// The project files in each candidate's "projects" folder: "_autosave.json" first, the rest in byte order,
// a path already found through an earlier candidate listed once.
std::vector<projEntry> findProjects(const std::vector<std::filesystem::path>& dirs);

// Index of the entry whose path equals the saved one exactly; 0 when none does.
std::size_t pickProject(const std::vector<projEntry>& projs, const std::string& savedPath);

}  // namespace lw
