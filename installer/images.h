// Which game of the package a disc image holds, why an image cannot be used, and
// the pairing of each game with one image.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "installer/package.h"
#include "installer/reporter.h"

namespace installer {

// The game the image holds, by its header id first and then by the SHA-1 of its
// main.dol; null when it holds none of the package's games or cannot be opened.
const GameInfo* identify_image(const Package& package, const std::string& image);

// Why identify_image refused the image, in one line.
std::string why_not_supported(const Package& package, const std::string& image);

// identify_image and, when it finds no game, the reason of why_not_supported, from one
// opening of the image: a scan of many images reads each of them once.
const GameInfo* identify_image(const Package& package, const std::string& image, std::string* why_not);

// Whether the file name ends in one of the disc image extensions the finder looks at
// (usable or compressed, any letter case).
bool has_image_extension(const std::filesystem::path& path);

// A game and the image it is built from.
using ImagePair = std::pair<const GameInfo*, std::string>;

// Pairs each game with at most one image: from the arguments alone when there are
// any (in their order), else from the remembered images and then the ISO and private
// folders (in package order). Every unusable image is reported through `message`.
std::vector<ImagePair> find_images(const Package& package, const std::vector<std::string>& arguments,
                                   const Reporter& reporter);

// Bytes that are not printable ASCII written as \xNN, so that text read from a disc
// never reaches a terminal raw.
std::string printable(const std::string& bytes);

}  // namespace installer
