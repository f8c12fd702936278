#pragma once
// A folder that has no place in the layer table.
