// The game model.
