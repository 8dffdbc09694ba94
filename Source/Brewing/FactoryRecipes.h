#pragma once

#include "Engine/EngineParameters.h"

#include <array>

namespace brewlinger
{

// One built-in recipe: the nine sound-shaping macros (output is left alone) and the sixteen
// step effects. Every amount goes back to full when a recipe is applied.
struct FactoryRecipe
{
    const char* name;
    std::array<float, 9> macros; // percolate, groove, space, echo, motion, chaos, swing, sensitivity, mix
    std::array<int, numSteps> steps;
};

constexpr int numFactoryRecipes = 40;

// Recipes from this index on also rebuild the captured bar in a new order.
constexpr int firstReseqRecipe = 23;

const std::array<FactoryRecipe, numFactoryRecipes>& factoryRecipes() noexcept;

bool isValidRecipeIndex (int index) noexcept;
bool isReseqRecipe (int index) noexcept;

} // namespace brewlinger
